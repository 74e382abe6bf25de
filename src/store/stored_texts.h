// What the stored system record leaves out, kept beside it: the record keeps eight characters of a
// label and of the second text (block names, driving generators) and never the label of element 1
// or the extended labels, and it does not say whether the dipoles were exact. Those go into the
// slot's spare data set 20k + 83, which programs that do not know it never read. The set names the
// check of the record it belongs to, so a record saved again by a program that does not write the
// set is read on its own, as before.
//
// Layout, 4-byte words: 1 the mark "XTXT", 2 the check of the record (its header word 36), 3 the
// element count, 4 flags (bit 0: exact dipoles), 5 the number of entries; each entry the element
// number, a word saying what follows (bit 0 the 16-character label, 1 the 16-character second
// text, 2 and 3 the extended labels xl and xxl), then the label (4 words), the second text (4), and
// for each extended label its used length and its 32 characters (1 + 8 words).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/element_table.h"

namespace tarvo {

class Program;

// The data set beside the record of directory slot k.
constexpr int stored_texts_set(int slot) { return 20 * slot + 83; }

// One element's texts that the record cuts or leaves out.
struct StoredTextEntry {
  int element = 0;
  std::optional<std::string> label, second_text;  // 16 characters each
  std::optional<std::string> xl, xxl;             // the used part of each extended label
};

struct StoredTexts {
  std::uint32_t record_check = 0;
  int count = 0;  // element count
  bool exact_dipoles = false;
  std::vector<StoredTextEntry> entries;
};

// The texts of the system in memory that its record cuts or leaves out, and its dipole model.
StoredTexts texts_to_store(const Program& p, std::uint32_t record_check);

// Stores them as the set of directory slot k. Returns the store's status.
int store_texts(Program& p, int slot, const StoredTexts& texts);

// The texts stored beside the record of slot k when they belong to the record with this check
// and element count; nullopt otherwise (none stored, another record's, or not readable).
std::optional<StoredTexts> stored_texts(Program& p, int slot, std::uint32_t record_check, int count);

// Gives the elements of a system just loaded their texts: the extended labels of elements
// 1..count are cleared first (they are no longer those of the system loaded before), then the
// stored entries, if any, set what they carry.
void apply_texts(Program& p, const std::optional<StoredTexts>& texts, int count);

// Sets what one stored entry carries on the texts of an element.
void apply_entry(ElementText& x, const StoredTextEntry& e);

}  // namespace tarvo

// LARRY: the page file of the display list. Full in-core pages are stored as records of 32000
// bytes in the scratch file of file slot 7 and fetched back in order by the replay. Every page
// stored is kept in memory: a fetch takes it from there, and a store of the words the page holds
// already changes nothing. The pages go to the file when the program waits for input
// (write_stored_pages), not while it draws, so that the file then holds what it always held.
#include <algorithm>
#include <cstddef>
#include <span>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/iostat.h"
#include "plots/display_list.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int WINDOW = 1;  // the list is dimensioned for one window

bool open_page_file(Program& p) {
  DisplayList& d = p.DISPLAY_LIST;
  if (d.file_state != 0) return d.file_state > 0;
  int state = 0;
  INIT(p, SLOT_PAGE_FILE, 2, state);
  if (state > 0) {
    d.file_state = state;
    return true;
  }
  show_message(p, 245, {});
  d.file_state = -1;
  return false;
}

int page_unit(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_PAGE_FILE, name, unit);
  return unit;
}

std::span<std::byte> page_bytes(DisplayList& d) {
  return {reinterpret_cast<std::byte*>(d.page.data()), static_cast<std::size_t>(PAGE_WORDS) * 4};
}

// The copy of page k, or nullptr while the program does not know what the file holds there. The
// copies hold only while the page file is still the direct-access file LARRY opened; pages not
// written yet are then given up with them.
bool copy_known(const DisplayList& d, int k) {
  return static_cast<std::size_t>(k) < d.page_copy.size() && !d.page_copy[static_cast<std::size_t>(k)].empty();
}

bool copies_hold(Program& p) {
  const fio::UnitInfo u = p.units.inquire(page_unit(p));
  return u.opened && u.access == fio::Access::Direct && u.form == fio::Form::Unformatted &&
         u.recl == PAGE_WORDS;  // unformatted: recl counts words
}

std::vector<std::int32_t>* known_copy(Program& p, int k) {
  DisplayList& d = p.DISPLAY_LIST;
  if (!copy_known(d, k)) return nullptr;
  if (!copies_hold(p)) {
    d.page_copy.clear();
    d.page_stamp.clear();
    d.unwritten_pages.clear();
    return nullptr;
  }
  return &d.page_copy[static_cast<std::size_t>(k)];
}

// After a transfer of page k: keep its words when the transfer succeeded, forget them otherwise.
void remember(DisplayList& d, int k, int status) {
  if (static_cast<std::size_t>(k) >= d.page_copy.size()) {
    d.page_copy.resize(static_cast<std::size_t>(k) + 1);
    d.page_stamp.resize(static_cast<std::size_t>(k) + 1);
  }
  std::vector<std::int32_t>& copy = d.page_copy[static_cast<std::size_t>(k)];
  d.page_stamp[static_cast<std::size_t>(k)] = ++d.stamps;
  if (status != fio::IOSTAT_OK) {
    copy.clear();
    return;
  }
  copy.assign(d.page.begin(), d.page.end());
}

// A read or write error is reported once; the page is lost, the program goes on.
void check_io(Program& p, int status) {
  DisplayList& d = p.DISPLAY_LIST;
  if (status == fio::IOSTAT_OK || d.io_error_reported) return;
  d.io_error_reported = true;
  show_message(p, 1401, {});
}

// The next page after page `after` owned by `owner`; PAGE_FILE_PAGES + 1 when there is none.
int next_page(const DisplayList& d, int owner, int after) {
  int k = after + 1;
  while (k <= PAGE_FILE_PAGES && d.page_owner[static_cast<std::size_t>(k)] != owner) ++k;
  return k;
}

int store(Program& p) {
  DisplayList& d = p.DISPLAY_LIST;
  // Before any page (also at the very first call, before a free) a store takes a new page.
  if (d.append == 1 || d.current_page == 0) {
    for (int k = d.current_page + 1; k <= PAGE_FILE_PAGES; ++k) {
      if (d.page_owner[static_cast<std::size_t>(k)] != WINDOW) continue;
      d.page_owner[static_cast<std::size_t>(k)] = 0;
      --d.page_count;
    }
    const int k = next_page(d, 0, d.current_page);
    if (k > PAGE_FILE_PAGES) {
      show_message(p, 1400, {fio::OutItem(PAGE_FILE_PAGES)});
      return 2;
    }
    d.current_page = k;
    d.page_owner[static_cast<std::size_t>(k)] = WINDOW;
    ++d.page_count;
  }
  d.append = 1;
  if (const auto* copy = known_copy(p, d.current_page); copy != nullptr && std::equal(d.page.begin(), d.page.end(), copy->begin()))
    return 2;  // the page holds these words already
  const bool waiting = std::find(d.unwritten_pages.begin(), d.unwritten_pages.end(), d.current_page) != d.unwritten_pages.end();
  remember(d, d.current_page, fio::IOSTAT_OK);
  if (!waiting) d.unwritten_pages.push_back(d.current_page);
  return 2;
}

int fetch(Program& p) {
  DisplayList& d = p.DISPLAY_LIST;
  const int k = next_page(d, WINDOW, d.current_page);
  if (k > PAGE_FILE_PAGES) return -1;  // no page left: the replay ends
  d.current_page = k;
  d.append = 0;
  if (const auto* copy = known_copy(p, k); copy != nullptr) {
    std::copy(copy->begin(), copy->end(), d.page.begin());
    return 1;
  }
  const int status = p.units.read_unformatted(page_unit(p), page_bytes(d), k);
  remember(d, k, status);
  check_io(p, status);
  return 1;
}

}  // namespace

int LARRY(Program& p, int mode) {
  DisplayList& d = p.DISPLAY_LIST;
  if (!open_page_file(p)) return -1;
  switch (mode) {
    case 2: return store(p);
    case 1: return fetch(p);
    case 0:
      d.current_page = 0;
      d.append = 1;
      return 0;
    case -1:
      for (int k = 1; k <= PAGE_FILE_PAGES; ++k)
        if (d.page_owner[static_cast<std::size_t>(k)] == WINDOW) d.page_owner[static_cast<std::size_t>(k)] = 0;
      d.current_page = 0;
      d.append = 1;
      d.page_count = 0;
      return -1;
    default: return mode;
  }
}

int fetch_page_view(Program& p, const std::int32_t*& words) {
  DisplayList& d = p.DISPLAY_LIST;
  if (!open_page_file(p)) return -1;
  const int k = next_page(d, WINDOW, d.current_page);
  if (k > PAGE_FILE_PAGES) return -1;  // no page left: `words` stays on the page read last
  if (const auto* copy = known_copy(p, k); copy != nullptr) {
    d.current_page = k;
    d.append = 0;
    words = copy->data();
    return 1;
  }
  const int result = fetch(p);
  words = &d.page[1];
  return result;
}

const std::int32_t* kept_page_after(Program& p, int after, int& k, std::uint64_t& stamp) {
  const DisplayList& d = p.DISPLAY_LIST;
  k = next_page(d, WINDOW, after);
  if (d.file_state <= 0 || k > PAGE_FILE_PAGES || !copy_known(d, k) || !copies_hold(p)) return nullptr;
  stamp = d.page_stamp[static_cast<std::size_t>(k)];
  return d.page_copy[static_cast<std::size_t>(k)].data();
}

void write_stored_pages(Program& p) {
  DisplayList& d = p.DISPLAY_LIST;
  if (d.unwritten_pages.empty()) return;
  const std::vector<std::int32_t> pages = std::move(d.unwritten_pages);
  d.unwritten_pages.clear();
  for (const int k : pages) {
    std::vector<std::int32_t>* copy = known_copy(p, k);  // none at all once the file is another
    if (copy == nullptr) continue;
    const int status = p.units.write_unformatted(page_unit(p), std::as_bytes(std::span(*copy)), k);
    if (status != fio::IOSTAT_OK) copy->clear();  // the page is lost: a fetch reads the file
    check_io(p, status);
  }
}

}  // namespace tarvo

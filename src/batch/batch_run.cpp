// DAZUVOV: set-up (batch title, units, start beam, job file, listing file), the group loop and the
// end of the run. A group whose records are damaged is skipped and named in a report; a listing
// file that cannot be opened or written keeps the job file, so no recorded job is lost. The listing
// and the pages are written under temporary names and take their places together at the end.
#include "batch/batch_run.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "batch/case_chain.h"
#include "batch/phase_pages.h"
#include "interp/file_dialogs.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/staged_files.h"
#include "interp/version_banner.h"
#include "interp/work_file.h"
#include "listing/status_printout.h"
#include "optics/fit_and_defaults.h"
#include "platform/fio/iostat.h"
#include "platform/system/files.h"
#include "model/start_beam.h"
#include "plotlib/plot_device.h"
#include "program/program.h"
#include "store/job_file_reader.h"

namespace tarvo {

namespace {

constexpr int LISTING_UNIT = 73;
constexpr int SLOT_NAMED_TEXTS = 15;
constexpr int UNIT_NAMED_TEXTS = 16;
constexpr int TEXT_NO_JOB_FILE = 48;
constexpr int TEXT_NO_LISTING = 49;
constexpr int TEXT_TRANSPORT_GROUP = 57;
constexpr int TEXT_GROUP_SKIPPED = 2602;
constexpr int TEXT_JOB_FILE_KEPT = 2604;
constexpr std::string_view LISTING_NAME = "Fini.lis";

enum class GroupEnd { Next, EndOfRun };

struct Run {
  int job_unit = 0;
  bool listing_open = false;
  bool store_open = false;
  FixedText<4> last_key{"    "};
  int group = 0;  // number of the group being read, from 1
};

void write_message(Program& p, int text, std::initializer_list<fio::OutItem> items) {
  p.units.write(p.UNIT_TABLE[UNIT_COMMAND_WINDOW], message_text(p, text), items);
}

void set_up(Program& p) {
  BatchState& b = p.BATCH_STATE;
  INITB(p);
  b.saved_version = p.PROGRAM_TITLE.text.view();
  assign_text(p.PROGRAM_TITLE.text.data(), 9, "DAZUVOVIX");
  p.UNIT_TABLE.entry[UNIT_COMMAND_WINDOW] = p.UNIT_TABLE[UNIT_PROTOCOL];
  p.UNIT_TABLE.entry[UNIT_PROTOCOL] = LISTING_UNIT;
  STARTM(p);
  EKEL(p);
  int state = 0;
  INIT(p, 0, 1, state);
}

// The listing is written under its temporary name and joins the run's files, which take their
// places at the end of the run.
bool open_listing(Program& p, StagedFiles& files) {
  const std::string folder = p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].trimmed();
  INQ_FILE_SETDIR(p, folder, static_cast<int>(folder.size()));
  std::string full;
  INQ_FILE_SPLIT(p, LISTING_NAME, full);
  int unit = 0;
  StagedFile listing{LISTING_UNIT, full, staged_name(full)};
  INIT_SETNAME(p, SLOT_BATCH_LIST, listing.temp, unit);
  int state = 0;
  // A folder of that name could not be replaced by the listing.
  if (!sys::is_folder(full)) INIT(p, SLOT_BATCH_LIST, 2, state);
  if (state == 0 || state == SLOT_FAILED) {
    write_message(p, TEXT_NO_LISTING, {});
    return false;
  }
  // A temporary listing left by a stopped run is written again from its beginning.
  p.units.endfile(LISTING_UNIT);
  listing.open = listing.created = true;
  files.take(listing);
  return true;
}

void clear_batch_words(Program& p) {
  RunFlags& f = p.RUN_FLAGS;
  f.output_pair[0] = f.output_pair[1] = false;
  f.emittance_switch = f.emittance_companion = false;
  f.fifth_job_switch = false;
  f.single_particle = false;
  p.BATCH_STATE.pages.scales = {};
}

// The named-text store is positioned on the set of a job key that differs from the last one.
void take_job_key(Program& p, Run& run, const FixedText<4>& key) {
  if (key == run.last_key) return;
  if (!run.store_open) {
    int state = 0;
    INIT(p, SLOT_NAMED_TEXTS, 1, state);
    if (state == SLOT_EXISTING) {
      JANI(p, p.UNIT_TABLE[UNIT_NAMED_TEXTS]);
      run.store_open = true;
    }
  }
  if (!run.store_open) return;
  const std::string set = std::string(1, key.view()[0]) + "J  ";
  load_message_block(p, set);
  run.last_key = key;
}

void skip_report(Program& p, int group) {
  p.BATCH_STATE.skipped_groups.push_back(group);
  write_message(p, TEXT_GROUP_SKIPPED, {group});
  p.units.write(LISTING_UNIT, message_text(p, TEXT_GROUP_SKIPPED), {group});
}

// Reads one record; returns false at the end of the file, marks `damaged` for any other failure.
template <typename Reader>
bool read_or_mark(Program& p, Run& run, Reader reader, bool& damaged) {
  const JobRead r = reader(p, run.job_unit);
  if (r == JobRead::End) return false;
  if (r == JobRead::Damaged) damaged = true;
  return true;
}

void decode_option_number(Program& p, int N) {
  BatchState& b = p.BATCH_STATE;
  b.plot_digit = N % 10;
  b.evaluation_code = (N / 10) % 100;
  b.selector_digit = (N / 1000) % 10;
}

GroupEnd one_group(Program& p, Run& run) {
  ++run.group;
  JobGroupHeader h;
  bool damaged = false;
  const JobRead r = read_job_header(p, run.job_unit, h);
  if (r == JobRead::End) return GroupEnd::EndOfRun;
  if (r == JobRead::Damaged) {
    skip_report(p, run.group);
    return GroupEnd::Next;
  }
  if (h.kind == JOB_END_KIND) return GroupEnd::EndOfRun;
  p.JOB_RESULTS.case_tag = h.key;
  take_job_key(p, run, h.key);
  if (h.kind == 4) {
    if (!read_or_mark(p, run, read_job_point_list, damaged)) return GroupEnd::EndOfRun;
    if (damaged) {
      skip_report(p, run.group);
      return GroupEnd::Next;
    }
    PARADE(p, 10, LISTING_UNIT);
    return GroupEnd::Next;
  }
  if (h.kind != 1 && h.kind != 3) return GroupEnd::Next;
  if (h.flag) {
    const JobRead m = read_job_matrix_slots(p, run.job_unit);
    if (m != JobRead::Ok) damaged = true;
  }
  if (!read_or_mark(p, run, read_job_text, damaged)) return GroupEnd::EndOfRun;
  if (!read_or_mark(p, run, read_job_system, damaged)) return GroupEnd::EndOfRun;
  if (damaged) {
    skip_report(p, run.group);
    return GroupEnd::Next;
  }
  decode_option_number(p, h.value);
  p.BATCH_STATE.status_word = 0;
  if (h.kind == 3) {
    assign_text(p.BATCH_STATE.CASE_ID.data() + 24, 4, " TRA");
    write_message(p, TEXT_TRANSPORT_GROUP, {});
    return GroupEnd::Next;
  }
  evaluate_case(p);
  return GroupEnd::Next;
}

void end_of_run(Program& p, StagedFiles& files, bool keep_job_file) {
  BatchState& b = p.BATCH_STATE;
  p.units.write_record(LISTING_UNIT, "1");
  if (b.CASES_RECORDED_FLAG) {
    if (b.PAGE_PENDING_FLAG) JORPLO_PAGES(p);
    GRAPH_CLOSE(p, " ");
  }
  // The listing and the pages take their places together, only when both were written whole; the
  // jobs stay in the job file until then.
  if (b.postscript_pages > 0) {
    const std::string pages = (std::filesystem::path(p.program_folder) / BATCH_PAGES_FILE).string();
    files.take(StagedFile{0, pages, staged_name(pages), false, true, b.pages_failed ? fio::ERR_OS : 0});
  }
  if (!files.commit()) keep_job_file = true;
  if (keep_job_file) {
    std::string name;
    int unit = 0;
    INIT_GETNAME(p, SLOT_BATCH_CASES, name, unit);
    INIT_CLOSE(p, SLOT_BATCH_CASES);
    write_message(p, TEXT_JOB_FILE_KEPT, {used_part(name)});
    return;
  }
  INIT_DELETE(p, SLOT_BATCH_CASES);
}

}  // namespace

void DAZUVOV(Program& p) {
  set_up(p);
  Run run;
  StagedFiles files(p, StagedUse::Own);
  int state = 0;
  INIT(p, SLOT_BATCH_CASES, 1, state);
  if (state < 1) {
    write_message(p, TEXT_NO_JOB_FILE, {});
    end_of_run(p, files, false);
    return;
  }
  std::string name;
  INIT_GETNAME(p, SLOT_BATCH_CASES, name, run.job_unit);
  run.listing_open = open_listing(p, files);
  clear_batch_words(p);
  while (one_group(p, run) == GroupEnd::Next) {
  }
  end_of_run(p, files, !run.listing_open);
}

}  // namespace tarvo

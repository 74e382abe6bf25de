// The particle-cloud file (see cloud_file.h). Lines end in CR LF, as those of the exchange file
// the cloud block may follow.
#include "exchange/cloud_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ring/cloud_reference.h"
#include "exchange/text_line_reports.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "ring/cloud_transport.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "ring/cloud_allocation.h"
#include "ring/cloud_positions.h"
#include "ring/cloud_statistics.h"

namespace tarvo {

namespace {

constexpr int CLOUD_UNIT = 73;
constexpr int TEXT_NOT_TRANSPORTED = 1141;  // the cloud was not transported: there is no end cloud
constexpr int TEXT_TOO_MANY_PARTICLES = 2018;
constexpr int TEXT_FORMAT_UNREADABLE = 2019;
constexpr std::string_view CLOUD_LINE_FORMAT = "(1x,10(1x,e16.8),2i6)   ";
constexpr std::string_view SIX_VALUE_FORMAT = "(1x,6(1x,e16.8),2i6)";
constexpr std::string_view HEADER =
    "!    x[mm]            x'[rad]          y[mm]            y'[rad]          z[mm]            dp/p"
    "            Z (Kernladung)    zeta (Ladung)    A (Masse)        E[eV/amu]";

std::string file_name_or_default(std::string_view name) {
  const std::string used(used_part(name.substr(0, 260)));
  return used.empty() ? std::string("Wolke.dat") : used;
}

int put(Program& p, int unit, const std::string& line) { return p.units.write_record(unit, line + "\r"); }

// The coordinates x (a position) and the species of particle c.
std::vector<fio::OutItem> values_of(const CloudParticle& c, const std::array<double, 6>& x) {
  std::vector<fio::OutItem> items(x.begin(), x.end());
  for (double v : {c.first_value, c.charge_state, c.mass_number, c.energy}) items.emplace_back(v);
  return items;
}

// Work line of a data line: the two older layouts of six narrower fields are spread to the
// current columns; the current layout stays as it is.
std::string respaced(const std::string& line, int layout) {
  std::string in = line;
  in.resize(260, ' ');
  std::string out;
  if (layout == 3) {
    for (int f = 0; f < 5; ++f) out += "   " + in.substr(static_cast<std::size_t>(1 + 14 * f), 14);
    out += "   " + in.substr(71, 172);
  } else if (layout == 4) {
    out = "  " + in.substr(2, 14);
    for (int f = 1; f < 5; ++f) out += "   " + in.substr(static_cast<std::size_t>(2 + 15 * f), 14);
    out += "   " + in.substr(77, 173);
  } else {
    return in;
  }
  out.resize(260, ' ');
  return out;
}

// Reads the next line that is no comment, counting the lines read; false at the end or on an error.
bool next_data_line(Program& p, int unit, std::string& line, int& line_number) {
  while (p.units.read_record(unit, line) == 0) {
    ++line_number;
    if (line.empty() || line[0] != '!') return true;
  }
  return false;
}

// A line read with the file's own format, for the check of that format: the status of the read.
int read_particle_checked(const std::string& line, const std::string& format, CloudParticle& c) {
  return fio::read_internal(std::string_view(line), format,
                            {&c.x[0], &c.x[1], &c.x[2], &c.x[3], &c.x[4], &c.x[5], &c.first_value, &c.charge_state,
                             &c.mass_number, &c.energy, &c.status, &c.link});
}

// One data line into a record: with the file's format all ten values and both words; without one
// the six coordinates and the words, the particle kind from the beam's particle record. Returns
// the status of the read (0: every field read).
int read_particle(Program& p, const std::string& work, const std::string& format, bool has_format, bool reference,
                  CloudParticle& c) {
  if (has_format) return read_particle_checked(work, format, c);
  int status = 0;
  if (reference) {
    status = fio::read_internal(std::string_view(work), SIX_VALUE_FORMAT, {&c.x[0], &c.x[1], &c.x[2], &c.x[3], &c.x[4], &c.x[5]});
  } else {
    status = fio::read_internal(std::string_view(work), SIX_VALUE_FORMAT,
                                {&c.x[0], &c.x[1], &c.x[2], &c.x[3], &c.x[4], &c.x[5], &c.status, &c.link});
  }
  const BeamState& b = p.BEAM_STATE;
  const ParticleRecord& r = p.CALC_CONTROL.SEPARATE_PARTICLE ? b.beam_particle_record : b.reference_record;
  c.first_value = r[1];
  c.charge_state = r[2];
  c.mass_number = r[3];
  c.energy = r[8];
  return status;
}

constexpr int TEXT_NOT_A_NUMBER = 2750;
constexpr int TEXT_NO_PARTICLE = 2751;
constexpr int TEXT_MOMENTUM = 2752;
constexpr int TEXT_CLOUD_KEPT = 2753;
constexpr int TEXT_NO_COUNTS = 2754;
constexpr int TEXT_NO_CLOUD = 2755;

// Why a particle read from a file cannot be taken: 0 when it can, else the text that says why.
// Every field must read and the particle kind must be finite, with a mass and an energy that are not
// negative (a kind with charge and energy needs a mass). A particle that takes part in the beam (the
// reference particle, a stable one) must also have finite coordinates and dp/p above −1: the
// transport cannot start it otherwise. A lost particle keeps the coordinates at which it was lost,
// which may be those of a ray that ran away.
int particle_fault(int read_status, const CloudParticle& c, bool in_beam) {
  if (read_status != 0) return TEXT_NOT_A_NUMBER;
  for (double v : {c.first_value, c.charge_state, c.mass_number, c.energy})
    if (!std::isfinite(v)) return TEXT_NOT_A_NUMBER;
  if (in_beam) {
    for (double v : c.x)
      if (!std::isfinite(v)) return TEXT_NOT_A_NUMBER;
  }
  const bool has_kind = c.charge_state != 0.0 && c.energy > 0.0;
  if (c.mass_number < 0.0 || c.energy < 0.0 || (has_kind && c.mass_number == 0.0)) return TEXT_NO_PARTICLE;
  if (in_beam && !(c.x[5] > -1.0)) return TEXT_MOMENTUM;
  return 0;
}

// Names the file line that cannot be taken, says why and that the cloud stays.
void refuse_cloud_line(Program& p, int line_number, const std::string& line, int why, const CloudParticle* c = nullptr) {
  LESEFEHLER(p, line_number, line, STBL(line));
  if (why == TEXT_NO_PARTICLE && c != nullptr) {
    show_message(p, why, {c->mass_number, c->energy}, 1);
  } else if (why == TEXT_MOMENTUM && c != nullptr) {
    show_message(p, why, {c->x[5]}, 1);
  } else {
    show_message(p, why, {}, 1);
  }
  show_message(p, TEXT_CLOUD_KEPT, {}, 1);
}

}  // namespace

int WOLKENAUS(Program& p, std::string_view name, int unit, int) {
  CloudStore& store = p.CLOUD_STORE;
  const std::string file = file_name_or_default(name);
  const bool own = unit == 0;
  const int u = own ? CLOUD_UNIT : unit;
  const int n = store.count;
  if (n < 1 || !store.holds_cloud()) return 0;
  if (p.CALC_CONTROL.CALCULATION_MODE == 2) {
    if (p.CALC_CONTROL.CLOUD_STALE) MATRIX_W(p, p.CALC_CONTROL.CLOUD_CHOICE);
    // A transport that stopped left the start cloud in the place of the end cloud: no file.
    if (p.CLOUD_COUNTS.not_transported) {
      show_message(p, TEXT_NOT_TRANSPORTED, {}, 1);
      return -1;
    }
  } else {
    store.clouds[1] = store.clouds[0];
  }
  if (own) {
    fio::OpenOptions o;
    o.file = file;
    o.status = fio::FileStatus::Replace;
    if (p.units.open(u, o) != 0) {
      show_message(p, 2013, {std::string_view(file)}, 1);
      return 0;
    }
  }
  int stable = 0;
  for (int r = 0; r <= n; ++r)
    if (store.at(2, r).status == 0) ++stable;
  put(p, u, std::string(CLOUD_LINE_FORMAT));
  put(p, u, fio::format_record("(1x,i6,a,i6,a)", {n + 1, std::string_view(" Teilchen von Tarvo - davon"), stable,
                                                  std::string_view(" stabil")}));
  put(p, u, std::string(HEADER));
  for (int r = 0; r <= n; ++r) {
    const CloudParticle& c = store.at(2, r);
    std::vector<fio::OutItem> items = values_of(c, cloud_position(p, 2, r));
    items.emplace_back(c.status);
    if (r > 0) items.emplace_back(c.link);
    put(p, u, fio::format_record(CLOUD_LINE_FORMAT, items));
  }
  SCHWERSTAB(p, 2, p.PLOT_SETTINGS.population_selection);
  const auto statistics = [&](std::string_view heading, const CloudParticle& c) {
    put(p, u, std::string(heading));
    put(p, u, fio::format_record("('!',6(1x,e16.8))", {c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5]}));
  };
  statistics("! Schwerpunkt:", store.at(2, n + 1));
  statistics("! Standardabweichung:", store.at(2, n + 2));
  if (own) p.units.close(u);
  const CloudParticle& r0 = store.at(2, 0);
  p.units.write(COMMAND_WINDOW_UNIT, "(a,i5,a,f5.0,a,f5.0,a,f10.5,a,f10.5,a,f10.7)",
                {std::string_view(" Wolke ("), n, std::string_view(") exportiert: Z="), r0.first_value,
                 std::string_view(" zeta="), r0.charge_state, std::string_view(" A="), r0.mass_number,
                 std::string_view(" E="), r0.energy / 1.0e6, std::string_view(" dp/p="), r0.x[5]});
  return 0;
}

int WOLKENEIN(Program& p, std::string_view name, int unit, int mode) {
  CloudStore& store = p.CLOUD_STORE;
  const int tens = mode / 10;
  const int selection = mode - 10 * tens;
  const bool own = unit == 0;
  const int u = own ? CLOUD_UNIT : unit;
  if (own) {
    fio::OpenOptions o;
    o.file = file_name_or_default(name);
    o.status = fio::FileStatus::Old;
    o.action = fio::Action::Read;
    if (p.units.open(u, o) != 0) return 0;
  }
  struct Closer {
    Program& p;
    int u;
    ~Closer() { p.units.close(u); }
  } closer{p, u};
  if (selection < 1 || selection > 3) return 0;

  // The count line, behind any exchange-file sections and the format line.
  std::string line, format;
  bool has_format = false;
  int line_number = 0;
  for (;;) {
    if (p.units.read_record(u, line) != 0) {
      show_message(p, TEXT_NO_CLOUD, {}, 1);
      return 0;
    }
    ++line_number;
    if (!line.empty() && line[0] == '(') {
      format = std::string(used_part(std::string_view(line).substr(0, 24)));
      has_format = true;
      continue;
    }
    if (line.rfind("$VERSION", 0) == 0) continue;
    if (line.size() >= 16 && line.compare(8, 8, "Teilchen") == 0) break;
  }
  std::int32_t announced = 0, stable = 0;
  if (fio::read_internal(std::string_view(line), "(1x,i6,27x,i6)", {&announced, &stable}) != 0 || announced < 1 ||
      stable < 0 || stable > announced) {
    refuse_cloud_line(p, line_number, line, TEXT_NO_COUNTS);
    return 0;
  }
  if (announced == 1) return 0;  // the reference particle alone: no cloud to take
  std::string first;
  int first_number = line_number;
  if (!next_data_line(p, u, first, first_number)) {
    p.units.write(COMMAND_WINDOW_UNIT, message_text(p, 2014), {announced});
    show_message(p, TEXT_CLOUD_KEPT, {}, 1);
    return 0;
  }
  line_number = first_number;

  const int base = (tens != 0) ? store.count : 0;
  const long long wanted_wide = selection == 1   ? std::int64_t{stable} - 1
                                : selection == 2 ? std::int64_t{announced} - stable
                                                 : std::int64_t{announced} - 1;
  if (wanted_wide < 1) return 0;
  // Checks before the store is touched: a refused file leaves the cloud as it was.
  if (base + wanted_wide > MAX_CLOUD_PARTICLES) {
    p.units.write(COMMAND_WINDOW_UNIT, message_text(p, TEXT_TOO_MANY_PARTICLES), {announced, static_cast<std::int32_t>(MAX_CLOUD_PARTICLES)});
    return 0;
  }
  const std::size_t dot = first.find('.');
  const int layout = dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
  if (has_format) {
    CloudParticle trial;
    if (read_particle_checked(respaced(first, layout), format, trial) != 0) {
      p.units.write(COMMAND_WINDOW_UNIT, message_text(p, TEXT_FORMAT_UNREADABLE), {std::string_view(format)});
      return 0;
    }
  }
  const int wanted = static_cast<int>(wanted_wide);

  // Every data line is read and checked before the store changes: a line that cannot be taken
  // refuses the whole file.
  CloudParticle reference;
  if (const int why = particle_fault(read_particle(p, respaced(first, layout), format, has_format, true, reference), reference, true);
      why != 0) {
    refuse_cloud_line(p, line_number, first, why, &reference);
    return 0;
  }
  std::vector<CloudParticle> taken;
  taken.reserve(static_cast<std::size_t>(wanted));
  int read = 1;
  for (; read < announced; ++read) {
    std::string data;
    if (!next_data_line(p, u, data, line_number)) break;
    CloudParticle c;
    const int status = read_particle(p, respaced(data, layout), format, has_format, false, c);
    if (const int why = particle_fault(status, c, c.status == 0); why != 0) {
      refuse_cloud_line(p, line_number, data, why, &c);
      return 0;
    }
    const bool keep = selection == 3 || (selection == 1 && c.status == 0) || (selection == 2 && c.status != 0);
    if (keep && static_cast<int>(taken.size()) < wanted) taken.push_back(c);
  }
  if (read < announced)
    p.units.write(COMMAND_WINDOW_UNIT, message_text(p, 2014), {announced - read});

  if (REGENGOTT(p, wanted, tens) == 0) return 0;
  // The particles kept from before are read as positions; the file's record 0 replaces theirs.
  const bool offsets = cloud_offsets(p);
  if (offsets) cloud_to_positions(store, 1);
  CloudParticle& r0 = store.at(1, 0);
  r0 = reference;
  r0.status = 0;
  int r = base;
  for (const CloudParticle& c : taken) store.at(1, ++r) = c;
  // Only the records filled from the file count as particles.
  if (r < base + wanted) {
    store.count = r;
    for (auto& cloud : store.clouds) cloud.resize(static_cast<std::size_t>(r) + 3);
  }
  if (offsets) cloud_to_offsets(store, 1);
  r0.link = 0;
  mark_for_recalculation(p.CALC_CONTROL);
  if (p.CALC_CONTROL.CALCULATION_MODE == 2) WOLKEN_SOLL(p, 1);
  const CloudParticle& c0 = store.at(1, 0);
  p.units.write(COMMAND_WINDOW_UNIT, "(a,i5,a,f5.0,a,f5.0,a,f10.5,a,-6p,f10.5,a,0p,f10.7)",
                {std::string_view(" Wolke ("), store.count, std::string_view(") importiert: Z="), c0.first_value,
                 std::string_view(" zeta="), c0.charge_state, std::string_view(" A="), c0.mass_number,
                 std::string_view(" E="), c0.energy, std::string_view(" dp/p="), c0.x[5]});
  return 0;
}

void WOLKEN_DRUCK(Program& p, int cloud) {
  CloudStore& store = p.CLOUD_STORE;
  const int n = store.count;
  if (n < 1 || !store.holds_cloud() || cloud < 1 || cloud > 3) return;
  p.units.write_record(COMMAND_WINDOW_UNIT, " --- Wolken_druck");
  constexpr int LISTING_UNIT = 74;
  fio::OpenOptions o;
  o.file = p.program_folder.empty() ? std::string("Wolken.log") : p.program_folder + "/Wolken.log";
  o.status = fio::FileStatus::Replace;
  if (p.units.open(LISTING_UNIT, o) != 0) {
    show_message(p, 2013, {std::string_view("Wolken.log")}, 1);
    return;
  }
  for (int i = 0; i <= n; ++i) {
    const CloudParticle& c = store.at(cloud, i);
    std::vector<fio::OutItem> items{i};
    for (const fio::OutItem& v : values_of(c, cloud_position(p, cloud, i))) items.push_back(v);
    items.emplace_back(c.status);
    items.emplace_back(c.link);
    p.units.write(LISTING_UNIT, "(1x,i5,10(1x,e16.8),2i6)", items);
  }
  p.units.close(LISTING_UNIT);
}

}  // namespace tarvo

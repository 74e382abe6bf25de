// The device simulator: a control-system interface library of the project's own making, built as
// a shared library with exactly the operations of online/control_interface.h. It reads a text
// device file (TARVO_SIMULATOR_FILE, described in docs/device_simulator.md) with the entrance beam
// and the devices in line order, keeps set values pending until ExecuteChanges, and answers grids
// and cups from its own linear optics of the committed machine. It links nothing of the program.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/control_interface.h"

// Each entry point gets C linkage and default visibility, so a loader finds it by its plain name
// in the shared library.
#define SIMULATOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 identity() {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
  return m;
}

// Gives the product a·b. Acting on a column vector, b is applied first, which is why
// element_matrix writes the dipole as exit edge · body · entrance edge.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// One settable parameter of the machine.
struct Parameter {
  // The value the optics use. ExecuteChanges copies pending into it.
  double set = 0.0;                  // committed set value
  // GetFloatValueSD returns this while it is set. Each accepted SetFloatValue overwrites it, so
  // only the last set before a commit counts.
  std::optional<double> pending;     // set but not yet committed
  // SetFloatValue rejects values outside these limits with status 4. The defaults of ±1e30 accept
  // practically any finite value.
  double minimum = -1e30, maximum = 1e30;
  // The optics and the plain read use set·(1+calibration). For example, set 2.0 with calib 0.05
  // acts as 2.1.
  double calibration = 0.0;          // relative error of the actual value
};

enum class Kind { Drift, Quadrupole, Solenoid, Dipole, HSteerer, VSteerer, Grid, Cup, Aperture };

// One element of the line, in order. `parameter` names its settable value (empty for drifts).
struct Element {
  // For quadrupoles, solenoids, dipoles and steerers, `parameter` is also the key into
  // Machine::parameters.
  Kind kind = Kind::Drift;
  std::string parameter;  // grids and cups: their label
  double length = 0.0;    // m
  double angle = 0.0;     // dipoles: design bending angle in rad
  double edge_in = 0.0, edge_out = 0.0;  // dipoles: pole-face angles in rad
  double dx = 0.0, dy = 0.0;             // misalignment in mm
  double aperture = 0.0;                 // apertures: half width in mm
};

struct Failure {
  std::string operation;
  // injected matches "*" against any name. StartRampDataGeneration and ExecuteChanges look up the
  // name "*", so only FAIL lines with "*" reach them.
  std::string name;  // "*" for every name
  int status = 0;
};

// GetRampDataValue matches `device` against either the device text or the ramp type text, together
// with event and delay.
struct RampEntry {
  std::string device;
  int event = 0, delay = 0;
  double value = 0.0;
};

struct MefiEntry {
  // The four indices select the entry. The four values come back as energy, focus, intensity and
  // gantry, in that order.
  std::array<int, 4> index{};
  std::array<double, 4> value{};
};

struct Machine {
  // Only the diagonal is given, so beam_at starts tracking from an uncorrelated beam.
  std::array<double, 4> beam_sigma{};  // σ11 mm², σ22 mrad², σ33, σ44 of the entrance beam
  std::array<double, 4> beam_centre{};  // x mm, x' mrad, y mm, y' mrad
  std::vector<Element> line;
  std::map<std::string, Parameter> parameters;
  // SelectVAcc accepts only these keys, and BEAMLINE_ID reads the value for the selected one.
  std::map<int, int> vacc_beamline;                      // virtual accelerator → BEAMLINE_ID
  // The GetLastFloatValueSD calls look this up with the accelerator number passed to them, not
  // with selected_vacc.
  std::map<std::pair<int, std::string>, double> stored;  // (vacc, name) → stored set value
  std::vector<MefiEntry> mefi;
  std::vector<RampEntry> ramps;
  std::vector<Failure> failures;
  double intensity = 0.0;
  int latency_ms = 0;
  double noise = 0.0;
  // The fixed default seed makes noisy reads repeat from run to run unless a NOISE line gives
  // another seed.
  std::mt19937_64 random{1};
  int selected_vacc = 0;
  std::optional<MefiEntry> selected_mefi;
  // Counts the ramp ids handed out from 1 upward. GetRampDataValue refuses id 0 with status 6.
  int ramp_id = 0;
  // SetFloatValue counts each accepted set here, and a read of SIM_SET_COUNT returns it.
  int set_count = 0;
  // ExecuteChanges counts each commit here, and a read of SIM_COMMIT_COUNT returns it.
  int commit_count = 0;
};

// The single machine shared by every entry point. A new GetInterfaceInstance replaces it, and
// FreeInterfaceInstance deletes it.
Machine* machine = nullptr;
// Pre-incremented, so the first handle given out is 1. ready treats 0 as no instance.
int instance_counter = 0;

// The names arrive as fixed-width blank-padded fields, so exactly `length` bytes are taken and
// only trailing spaces are cut. For example, "Q1" padded with blanks gives "Q1", and an all-blank
// field gives an empty string.
std::string trimmed(const char* text, int length) {
  std::string s(text, static_cast<std::size_t>(length));
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string name_of(const char* buffer) { return trimmed(buffer, CONTROL_NAME_LENGTH); }

// The reads, sets, stored reads and ramp reads call this. The limits, selections, MEFI reads and
// commit do not.
void wait() {
  if (machine != nullptr && machine->latency_ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(machine->latency_ms));
}

// The status injected for an operation and a name, 0 when none.
int injected(const std::string& operation, const std::string& name) {
  // FAIL lines are searched in file order, and the first match gives the status.
  for (const Failure& f : machine->failures)
    if (f.operation == operation && (f.name == "*" || f.name == name)) return f.status;
  return 0;
}

// key=value options of a device line.
void read_options(std::istringstream& in, Parameter* parameter, Element* element) {
  std::string word;
  while (in >> word) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq);
    const double v = std::strtod(word.c_str() + eq + 1, nullptr);
    if (parameter != nullptr && key == "min") parameter->minimum = v;
    if (parameter != nullptr && key == "max") parameter->maximum = v;
    if (parameter != nullptr && key == "calib") parameter->calibration = v;
    if (element != nullptr && key == "dx") element->dx = v;
    if (element != nullptr && key == "dy") element->dy = v;
  }
}

// The first word of each line is a keyword. Blank lines and lines whose first word starts with '#'
// are skipped. One unknown keyword makes the whole load fail, and GetInterfaceInstance then
// reports status 2.
bool load(const std::string& path, Machine& m) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string key;
    if (!(in >> key) || key[0] == '#') continue;
    Element e;
    Parameter parameter;
    double value = 0.0;
    if (key == "BEAM") {
      // A BEAM line holds the four sigma diagonal values first and then the four centre
      // coordinates.
      for (double& s : m.beam_sigma) in >> s;
      for (double& c : m.beam_centre) in >> c;
    } else if (key == "DRIFT") {
      in >> e.length;
      m.line.push_back(e);
    } else if (key == "QUAD" || key == "SOLENOID") {
      e.kind = key == "QUAD" ? Kind::Quadrupole : Kind::Solenoid;
      in >> e.parameter >> e.length >> value;
      parameter.set = value;
      read_options(in, &parameter, &e);
      // A name given twice keeps the later line's limits and value, and both elements read that
      // one parameter.
      m.parameters[e.parameter] = parameter;
      m.line.push_back(e);
    } else if (key == "DIPOLE") {
      e.kind = Kind::Dipole;
      in >> e.parameter >> e.length >> e.angle >> e.edge_in >> e.edge_out >> value;
      parameter.set = value;
      read_options(in, &parameter, &e);
      m.parameters[e.parameter] = parameter;
      m.line.push_back(e);
    } else if (key == "HSTEER" || key == "VSTEER") {
      e.kind = key == "HSTEER" ? Kind::HSteerer : Kind::VSteerer;
      in >> e.parameter >> value;
      parameter.set = value;
      read_options(in, &parameter, &e);
      m.parameters[e.parameter] = parameter;
      m.line.push_back(e);
    } else if (key == "GRID" || key == "CUP") {
      e.kind = key == "GRID" ? Kind::Grid : Kind::Cup;
      in >> e.parameter;
      m.line.push_back(e);
    } else if (key == "APERTURE") {
      e.kind = Kind::Aperture;
      in >> e.aperture;
      m.line.push_back(e);
    } else if (key == "PARAM") {
      std::string name;
      in >> name >> value;
      parameter.set = value;
      read_options(in, &parameter, nullptr);
      m.parameters[name] = parameter;
    } else if (key == "VACC") {
      int vacc = 0, id = 0;
      in >> vacc >> id;
      m.vacc_beamline[vacc] = id;
    } else if (key == "STORED") {
      int vacc = 0;
      std::string name;
      in >> vacc >> name >> value;
      m.stored[{vacc, name}] = value;
    } else if (key == "MEFI") {
      MefiEntry entry;
      for (int& i : entry.index) in >> i;
      for (double& v : entry.value) in >> v;
      m.mefi.push_back(entry);
    } else if (key == "RAMP") {
      RampEntry r;
      in >> r.device >> r.event >> r.delay >> r.value;
      m.ramps.push_back(r);
    } else if (key == "FAIL") {
      Failure f;
      in >> f.operation >> f.name >> f.status;
      m.failures.push_back(f);
    } else if (key == "INTENSITY") {
      in >> m.intensity;
    } else if (key == "LATENCY") {
      in >> m.latency_ms;
    } else if (key == "NOISE") {
      // The seed comes first and the noise standard deviation second, and the generator restarts
      // from that seed.
      unsigned long long seed = 1;
      in >> seed >> m.noise;
      m.random.seed(seed);
    } else {
      // An unrecognised keyword ends the load with failure.
      return false;
    }
  }
  return true;
}

// Gives the committed set value without calibration, or 0 for an unknown name.
double committed(const std::string& name) {
  auto it = machine->parameters.find(name);
  return it == machine->parameters.end() ? 0.0 : it->second.set;
}

// Gives the calibrated value the optics act on, or 0 for an unknown name, so a missing parameter
// behaves as switched off.
double actual(const std::string& name) {
  auto it = machine->parameters.find(name);
  if (it == machine->parameters.end()) return 0.0;
  return it->second.set * (1.0 + it->second.calibration);
}

// Transfer matrix (x mm, x' mrad, y mm, y' mrad) of one element of the committed machine.
Matrix4 element_matrix(const Element& e) {
  Matrix4 m = identity();
  switch (e.kind) {
    case Kind::Drift:
      // Length is in m and the angles in mrad, so the displacement in mm per mrad is the length
      // itself.
      m[0][1] = m[2][3] = e.length;  // mm per mrad is m
      return m;
    case Kind::Quadrupole: {
      // A zero-length quadrupole returns the identity, which avoids dividing by the length.
      if (e.length == 0.0) return m;
      // The parameter is the integrated strength. For example, 0.5 over 0.25 m gives k1 = 2 /m²,
      // so k ≈ 1.414 /m.
      const double k1 = actual(e.parameter) / e.length;  // 1/m², K1·L over L; k1 > 0 focuses x
      const double k = std::sqrt(std::abs(k1));          // 1/m
      const double s = e.length;
      auto focusing = [&](int a) {
        const double phi = k * s;
        m[a][a] = m[a + 1][a + 1] = std::cos(phi);
        m[a][a + 1] = std::sin(phi) / k;
        m[a + 1][a] = -k * std::sin(phi);
      };
      auto defocusing = [&](int a) {
        const double phi = k * s;
        m[a][a] = m[a + 1][a + 1] = std::cosh(phi);
        m[a][a + 1] = std::sinh(phi) / k;
        m[a + 1][a] = k * std::sinh(phi);
      };
      // Zero strength is a plain drift and avoids the sin(φ)/k division.
      if (k == 0.0) {
        m[0][1] = m[2][3] = s;
      } else if (k1 > 0.0) {
        focusing(0);
        defocusing(2);
      } else {
        defocusing(0);
        focusing(2);
      }
      return m;
    }
    case Kind::Solenoid: {
      // Half the calibrated value is used as the rotation rate. With K = 0 the matrix below
      // reduces to a drift, because SK is then s rather than S/K.
      const double K = actual(e.parameter) / 2.0;  // 1/m
      const double s = e.length;
      const double C = std::cos(K * s), S = std::sin(K * s);
      const double SK = K == 0.0 ? s : S / K;
      m = {{{C * C, SK * C, S * C, SK * S},
            {-K * S * C, C * C, -K * S * S, S * C},
            {-S * C, -SK * S, C * C, SK * C},
            {K * S * S, -S * C, -K * S * C, C * C}}};
      return m;
    }
    case Kind::Dipole: {
      // The parameter adds to the design angle. For example, 0.5 rad design with an actual value
      // of 0.01 bends by 0.51 rad.
      const double alpha = e.angle + actual(e.parameter);
      // A zero bend or a zero length is treated as a drift, so rho is never derived from a zero.
      if (alpha == 0.0 || e.length == 0.0) {
        m[0][1] = m[2][3] = e.length;
        return m;
      }
      // For example, 1 m bending 0.5 rad gives rho = 2 m.
      const double rho = e.length / alpha;  // m
      Matrix4 body = identity();
      body[0][0] = body[1][1] = std::cos(alpha);
      body[0][1] = rho * std::sin(alpha);
      body[1][0] = -std::sin(alpha) / rho;
      // The body does not focus vertically; that plane is a drift of the full length.
      body[2][3] = e.length;
      // Each pole face is a thin lens with tan(β)/rho in x and the opposite sign in y.
      auto edge = [&](double beta) {
        Matrix4 t = identity();
        t[1][0] = std::tan(beta) / rho;
        t[3][2] = -std::tan(beta) / rho;
        return t;
      };
      // The entrance edge acts first, then the body, then the exit edge.
      return multiply(edge(e.edge_out), multiply(body, edge(e.edge_in)));
    }
    default:
      return m;
  }
}

struct BeamAt {
  Matrix4 sigma{};
  std::array<double, 4> centre{};
  double transmission = 1.0;
};

// The beam of the committed machine at the element with the given label (grid or cup).
std::optional<BeamAt> beam_at(const std::string& label) {
  BeamAt b;
  for (int i = 0; i < 4; ++i) b.sigma[i][i] = machine->beam_sigma[static_cast<std::size_t>(i)];
  b.centre = machine->beam_centre;
  for (const Element& e : machine->line) {
    if ((e.kind == Kind::Grid || e.kind == Kind::Cup) && e.parameter == label) return b;
    if (e.kind == Kind::Aperture && e.aperture > 0.0) {
      // An aperture only lowers the transmission, by the Gaussian fraction inside ±aperture in
      // each plane, and leaves sigma and centre as they are. For example, an aperture equal to the
      // rms width gives erf(1/√2) ≈ 0.683 per plane, about 0.466 in all.
      b.transmission *= std::erf(e.aperture / std::sqrt(2.0 * b.sigma[0][0])) *
                        std::erf(e.aperture / std::sqrt(2.0 * b.sigma[2][2]));
      continue;
    }
    // A horizontal steerer's set value has the opposite sign of the deflection it gives (as the
    // horizontal grids answer −x̄), which the program's conversion of "ax_" values reverses.
    if (e.kind == Kind::HSteerer) {
      // A steerer kicks only the centre, with the value scaled by 1000 into the centre's mrad. The
      // sigma matrix is not changed.
      b.centre[1] -= actual(e.parameter) * 1000.0;
      continue;
    }
    if (e.kind == Kind::VSteerer) {
      b.centre[3] += actual(e.parameter) * 1000.0;
      continue;
    }
    const Matrix4 m = element_matrix(e);
    // A misaligned element acts on the beam relative to its own axis.
    std::array<double, 4> c = b.centre;
    // With dx = 1 mm and a beam on the nominal axis, the element sees x = -1 mm, so a quadrupole
    // gives an angle kick. The offset is added back after the matrix.
    c[0] -= e.dx;
    c[2] -= e.dy;
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) out[i] += m[i][j] * c[j];
    out[0] += e.dx;
    out[2] += e.dy;
    b.centre = out;
    Matrix4 mt{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) mt[i][j] = m[j][i];
    // Sigma is carried as M·Σ·Mᵀ, and misalignment does not touch it.
    b.sigma = multiply(m, multiply(b.sigma, mt));
  }
  return std::nullopt;
}

// Each call draws a fresh number, so two reads of the same value differ whenever noise is above 0.
double with_noise(double v) {
  if (machine->noise <= 0.0) return v;
  std::normal_distribution<double> gauss(0.0, machine->noise);
  return v + gauss(machine->random);
}

// A measurement of a grid or cup, or nothing when the name is not one.
std::optional<double> measurement(const std::string& name) {
  static const char* prefixes[] = {"WidthX_", "WidthY_", "PosX_", "PosY_"};
  for (int k = 0; k < 4; ++k) {
    const std::string prefix = prefixes[k];
    if (name.rfind(prefix, 0) != 0) continue;
    const auto b = beam_at(name.substr(prefix.size()));
    if (!b) return std::nullopt;
    switch (k) {
      case 0: return with_noise(std::sqrt(b->sigma[0][0]));
      case 1: return with_noise(std::sqrt(b->sigma[2][2]));
      case 2: return with_noise(-b->centre[0]);  // the grid's x axis runs the other way
      default: return with_noise(b->centre[2]);
    }
  }
  for (const Element& e : machine->line)
    if (e.kind == Kind::Cup && e.parameter == name) {
      const auto b = beam_at(name);
      return with_noise(machine->intensity * b->transmission);
    }
  return std::nullopt;
}

// The value of a name for the reads; status 5 when the machine has no such name.
int read_value(const std::string& name, bool set_value, double& value) {
  // Counters, BEAMLINE_ID and measurements are tried before parameters, so a parameter with one of
  // those names is never read. The set-value read gives pending or committed without noise. The
  // plain read gives the calibrated value with noise.
  if (name == "SIM_SET_COUNT") {
    value = machine->set_count;
    return 0;
  }
  if (name == "SIM_COMMIT_COUNT") {
    value = machine->commit_count;
    return 0;
  }
  if (name == "BEAMLINE_ID") {
    auto it = machine->vacc_beamline.find(machine->selected_vacc);
    value = it == machine->vacc_beamline.end() ? 0.0 : it->second;
    return 0;
  }
  if (const auto m = measurement(name)) {
    value = *m;
    return 0;
  }
  auto it = machine->parameters.find(name);
  if (it == machine->parameters.end()) return 5;
  if (set_value)
    value = it->second.pending.value_or(it->second.set);
  else
    value = with_noise(actual(name));
  return 0;
}

// Any nonzero handle is accepted as long as a machine is loaded.
bool ready(ControlInt* instance) { return machine != nullptr && instance != nullptr && *instance != 0; }

}  // namespace

// The device file is named by the environment. A missing variable or a failed load returns handle
// 0 and status 2 and keeps any machine already loaded.
SIMULATOR_EXPORT void GetInterfaceInstance(ControlInt* instance, ControlInt* status) {
  const char* path = std::getenv("TARVO_SIMULATOR_FILE");
  auto m = std::make_unique<Machine>();
  if (path == nullptr || !load(path, *m)) {
    *instance = 0;
    *status = 2;
    return;
  }
  // A successful load replaces the previous machine, and its pending values and counters go with
  // it.
  delete machine;
  machine = m.release();
  *instance = ++instance_counter;
  *status = 0;
}

// No ready check is made. The machine is deleted whatever handle is passed.
SIMULATOR_EXPORT void FreeInterfaceInstance(ControlInt* instance, ControlInt* status) {
  delete machine;
  machine = nullptr;
  *instance = 0;
  *status = 0;
}

SIMULATOR_EXPORT void GetFloatValue(ControlInt* instance, const char* name, double* value, ControlInt*,
                                    ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  wait();
  const std::string n = name_of(name);
  // The status order is 1 when not ready, then an injected failure after the latency, then 5 from
  // read_value for an unknown name.
  if ((*status = injected("GetFloatValue", n)) != 0) return;
  *status = read_value(n, false, *value);
}

SIMULATOR_EXPORT void GetFloatValueSD(ControlInt* instance, const char* name, double* value, ControlInt*,
                                      ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  wait();
  const std::string n = name_of(name);
  if ((*status = injected("GetFloatValueSD", n)) != 0) return;
  *status = read_value(n, true, *value);
}

namespace {

// The stored table is searched first and a live measurement second. Parameters are not read here,
// so a name found in neither gives 5.
void stored_value(const std::string& operation, const char* name, double* value, int vacc, ControlInt* status) {
  wait();
  const std::string n = name_of(name);
  if ((*status = injected(operation, n)) != 0) return;
  auto it = machine->stored.find({vacc, n});
  if (it != machine->stored.end()) {
    *value = it->second;
    *status = 0;
    return;
  }
  if (const auto m = measurement(n)) {
    *value = *m;
    *status = 0;
    return;
  }
  *status = 5;
}

}  // namespace

SIMULATOR_EXPORT void GetLastFloatValueSD(ControlInt* instance, const char* name, double* value, ControlInt* a,
                                          ControlInt*, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  // The first integer argument is taken as the accelerator number for the stored lookup.
  stored_value("GetLastFloatValueSD", name, value, *a, status);
}

SIMULATOR_EXPORT void GetLastFloatValueSD_ZAP(ControlInt* instance, const char* name, double* value, ControlInt* a,
                                              ControlInt*, ControlInt* status, ControlInt) {
  if (!ready(instance)) return void(*status = 1);
  stored_value("GetLastFloatValueSD_ZAP", name, value, *a, status);
}

SIMULATOR_EXPORT void GetLastFloatValueSD_MEFI(ControlInt* instance, const char* name, double* value, ControlInt* a1,
                                               ControlInt*, ControlInt*, ControlInt*, ControlInt*, ControlInt*,
                                               ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  stored_value("GetLastFloatValueSD_MEFI", name, value, *a1, status);
}

SIMULATOR_EXPORT void GetLastFloatValueSD_ZAP_MEFI(ControlInt* instance, const char* name, double* value,
                                                   ControlInt* a1, ControlInt*, ControlInt*, ControlInt*, ControlInt*,
                                                   ControlInt*, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  stored_value("GetLastFloatValueSD_ZAP_MEFI", name, value, *a1, status);
}

SIMULATOR_EXPORT void SetFloatValue(ControlInt* instance, const char* name, double* value, ControlInt*,
                                    ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  wait();
  const std::string n = name_of(name);
  if ((*status = injected("SetFloatValue", n)) != 0) return;
  auto it = machine->parameters.find(n);
  if (it == machine->parameters.end()) return void(*status = 5);
  Parameter& q = it->second;
  // A non-finite or out-of-range value gives status 4 and leaves pending and set_count unchanged.
  if (!std::isfinite(*value) || *value < q.minimum || *value > q.maximum) return void(*status = 4);
  q.pending = *value;
  ++machine->set_count;
  *status = 0;
}

// The limits are given without latency or injected failures.
SIMULATOR_EXPORT void GetFloatLimits(ControlInt* instance, const char* name, double* minimum, double* maximum,
                                     ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  auto it = machine->parameters.find(name_of(name));
  if (it == machine->parameters.end()) return void(*status = 5);
  *minimum = it->second.minimum;
  *maximum = it->second.maximum;
  *status = 0;
}

SIMULATOR_EXPORT void StartRampDataGeneration(ControlInt* instance, ControlInt*, ControlInt*, ControlInt*,
                                              ControlInt*, ControlInt* ramp_id, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  // Only FAIL lines for StartRampDataGeneration with name "*" apply here.
  if ((*status = injected("StartRampDataGeneration", "*")) != 0) return;
  *ramp_id = ++machine->ramp_id;
}

// READSYNC passes the ramp parameter name as the type and the nomenclature as the device, so a
// RAMP line may name either. The first matching line in file order wins. The id is only checked
// for being nonzero.
SIMULATOR_EXPORT void GetRampDataValue(ControlInt* instance, ControlInt* ramp_id, ControlInt* event,
                                       ControlInt* delay, const char* ramp_type, const char* device, double* value,
                                       ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  wait();
  const std::string type = trimmed(ramp_type, CONTROL_RAMP_TEXT_LENGTH);
  const std::string name = trimmed(device, CONTROL_RAMP_TEXT_LENGTH);
  if ((*status = injected("GetRampDataValue", name)) != 0) return;
  if (*ramp_id == 0) return void(*status = 6);
  for (const RampEntry& r : machine->ramps)
    if ((r.device == name || r.device == type) && r.event == *event && r.delay == *delay) {
      *value = r.value;
      *status = 0;
      return;
    }
  *status = 5;
}

namespace {

// Reports the current selection, or status 5 before any successful select.
void selected_mefi(double* energy, double* focus, double* intensity, double* gantry, ControlInt* status) {
  if (!machine->selected_mefi) return void(*status = 5);
  *energy = machine->selected_mefi->value[0];
  *focus = machine->selected_mefi->value[1];
  *intensity = machine->selected_mefi->value[2];
  *gantry = machine->selected_mefi->value[3];
  *status = 0;
}

// The first entry whose indices match is selected. The ZAP form ignores the fourth index. A failed
// select keeps the previous selection.
void select_mefi(ControlInt* e, ControlInt* f, ControlInt* i, ControlInt* fourth, bool with_fourth, ControlInt* status,
                 double* energy, double* focus, double* intensity, double* gantry) {
  for (const MefiEntry& m : machine->mefi)
    if (m.index[0] == *e && m.index[1] == *f && m.index[2] == *i && (!with_fourth || m.index[3] == *fourth)) {
      machine->selected_mefi = m;
      selected_mefi(energy, focus, intensity, gantry, status);
      return;
    }
  *status = 5;
}

}  // namespace

SIMULATOR_EXPORT void GetMEFIValue(ControlInt* instance, double* energy, double* focus, double* intensity,
                                   double* gantry, ControlInt* e, ControlInt* f, ControlInt* i, ControlInt* fourth,
                                   ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  // The indices are filled only when a selection exists.
  selected_mefi(energy, focus, intensity, gantry, status);
  if (*status != 0) return;
  *e = machine->selected_mefi->index[0];
  *f = machine->selected_mefi->index[1];
  *i = machine->selected_mefi->index[2];
  *fourth = machine->selected_mefi->index[3];
}

SIMULATOR_EXPORT void GetMEFIValue_ZAP(ControlInt* instance, double* energy, double* focus, double* intensity,
                                       double* gantry, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  selected_mefi(energy, focus, intensity, gantry, status);
}

SIMULATOR_EXPORT void SelectVAcc(ControlInt* instance, ControlInt* vacc, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  // Only accelerators named by a VACC line can be selected; any other number gives status 5.
  if (machine->vacc_beamline.count(*vacc) == 0) return void(*status = 5);
  machine->selected_vacc = *vacc;
  *status = 0;
}

SIMULATOR_EXPORT void SelectMEFI(ControlInt* instance, ControlInt*, ControlInt* e, ControlInt* f, ControlInt* i,
                                 ControlInt* fourth, ControlInt* status, double* energy, double* focus,
                                 double* intensity, double* gantry) {
  if (!ready(instance)) return void(*status = 1);
  select_mefi(e, f, i, fourth, true, status, energy, focus, intensity, gantry);
}

SIMULATOR_EXPORT void SelectMEFI_ZAP(ControlInt* instance, ControlInt*, ControlInt* e, ControlInt* f, ControlInt* i,
                                     ControlInt* fourth, ControlInt* status, double* energy, double* focus,
                                     double* intensity, double* gantry) {
  if (!ready(instance)) return void(*status = 1);
  select_mefi(e, f, i, fourth, false, status, energy, focus, intensity, gantry);
}

SIMULATOR_EXPORT void GetSelectedVAcc(ControlInt* instance, ControlInt* vacc, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  *vacc = machine->selected_vacc;
  *status = 0;
}

SIMULATOR_EXPORT void ExecuteChanges(ControlInt* instance, ControlInt*, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  if ((*status = injected("ExecuteChanges", "*")) != 0) return;
  // All pending values are committed at once, and commit_count rises even when nothing was
  // pending.
  for (auto& [name, q] : machine->parameters)
    if (q.pending) {
      q.set = *q.pending;
      q.pending.reset();
    }
  ++machine->commit_count;
}

// The call is accepted and changes nothing.
SIMULATOR_EXPORT void SetIPC_DVM_ID(ControlInt* instance, ControlInt*, ControlInt*, ControlInt* status) {
  if (!ready(instance)) return void(*status = 1);
  *status = 0;
}

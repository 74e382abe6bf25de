// Renders PostScript files with Ghostscript (the Debian reader) for the tests: exit status and
// error output of a PNG rendering, the pixels of a PPM rendering, and the text txtwrite reads back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::testing {

struct Rendering {
  int status = -1;          // exit status of gs
  std::string errors;       // what gs wrote to its error output
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // PPM pixels, row by row from the top
  bool dark(int x, int y) const {  // a pixel clearly not white
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return rgb[i] + rgb[i + 1] + rgb[i + 2] < 600;
  }
  int dark_pixels() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += dark(x, y) ? 1 : 0;
    return n;
  }
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs gs on `eps` with `device` (png16m, ppmraw, txtwrite) into `out`; the paths are scratch paths
// the test made, quoted for the shell.
inline Rendering ghostscript(const std::string& eps, const std::string& device, const std::string& out,
                             const std::string& extra = "") {
  Rendering r;
  const std::string err = out + ".err";
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop " + extra + " -sDEVICE=" + device +
                              " -sOutputFile='" + out + "' '" + eps + "' 2>'" + err + "' >/dev/null";
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.errors = slurp(err);
  if (device != "ppmraw" || r.status != 0) return r;
  std::istringstream in(slurp(out));
  // Header: "P6", width, height, maximum value, each token possibly after "#" comment lines.
  int header[3] = {};
  std::string token;
  in >> token;
  for (int& value : header) {
    while (in >> std::ws && in.peek() == '#') std::getline(in, token);
    in >> value;
  }
  r.width = header[0];
  r.height = header[1];
  in.get();
  r.rgb.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3);
  in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
  return r;
}

}  // namespace tarvo::testing

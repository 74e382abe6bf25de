// The IGES file of the export read by a CAD kernel's IGES reader (Debian's libocct-data-exchange):
// it loads without a fail message, holds the expected entities, its points lie where the positions
// table says, and its geometry transfers to shapes.
#include <gtest/gtest.h>

#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_Point.hxx>
#include <Interface_CheckIterator.hxx>
#include <XSControl_WorkSession.hxx>
#include <gp_Pnt.hxx>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/export_dispatcher.h"
#include "iges_reader.h"
#include "optics/optics_line.h"
#include "iges_writers.h"
#include "text_lines.h"

namespace tarvo::testing {
namespace {

std::vector<std::string> csv_fields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string f; std::getline(in, f, ';');) fields.push_back(f);
  return fields;
}

double decimal(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return std::stod(text);
}

struct CadReader : OpticsLine {
  // drift, QF, drift, D1 (30°, 2 m), drift, monitor GH1, stripper STR1, drift; three periods.
  void export_line(const std::string& name) {
    drift(500.0);
    table.label(quad(0.002, 200.0)) = "QF";
    drift(300.0);
    table.label(dipole(30.0, 2000.0)) = "D1";
    drift(400.0);
    table.label(add(29)) = "GH1";
    table.label(add(33)) = "STR1";
    drift(250.0);
    p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "-BB-";
    VARUS(p);
    install_iges_writers(p);
    ASSERT_EQ(EXPORT(p, t.dir.file(name), "I", 5, 0, 0), 4) << output();
  }
};

TEST_F(CadReader, LoadsTheExportWithItsEntitiesAndPoints) {
  export_line("bb,1.igs");
  IGESControl_Reader reader;
  ASSERT_EQ(reader.ReadFile(t.dir.file("bb,1.igs").c_str()), IFSelect_RetDone);
  EXPECT_TRUE(reader.WS()->ModelCheckList().IsEmpty(Standard_True)) << "the reader reports fails";
  const Handle(IGESData_IGESModel) model = reader.IGESModel();
  std::map<int, int> counts;
  std::vector<gp_Pnt> points;
  for (int i = 1; i <= model->NbEntities(); ++i) {
    const Handle(IGESData_IGESEntity) e = model->Entity(i);
    ++counts[e->TypeNumber()];
    if (const Handle(IGESGeom_Point) point = Handle(IGESGeom_Point)::DownCast(e); !point.IsNull())
      points.push_back(point->Value());
  }
  // QF's middle, D1's entry, tangent point and exit, the monitor, the stripper, the end; the lines
  // joining them (none between the monitor and the stripper, which share their place); the notes;
  // the two property entities and the group: as the structural reader of the tests counts them.
  EXPECT_EQ(counts[116], 7);
  EXPECT_EQ(counts[110], 5);
  EXPECT_EQ(counts[406], 2);
  EXPECT_EQ(counts[402], 1);
  IgesFile f(t.dir.read("bb,1.igs"));
  EXPECT_EQ(f.faults, std::vector<std::string>{});
  std::map<int, int> structural;
  for (const auto& [k, e] : f.entities) ++structural[e.type];
  EXPECT_EQ(counts, structural);
  EXPECT_EQ(model->GlobalSection().FileName()->ToCString(), std::string("bb,1.igs"));

  // The points against the positions table (rows M of QF; A, T, E of D1; GH1; STR1; the end).
  const std::vector<std::string> rows = lines_of(t.dir.read("bb,1.igs.csv"));
  const std::vector<std::size_t> of_point = {2, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(points.size(), of_point.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::vector<std::string> f = csv_fields(rows[of_point[k]]);
    ASSERT_GE(f.size(), 5u) << rows[of_point[k]];
    EXPECT_NEAR(points[k].X(), decimal(f[2]), 1e-3) << k;
    EXPECT_NEAR(points[k].Y(), decimal(f[3]), 1e-3) << k;
    EXPECT_NEAR(points[k].Z(), decimal(f[4]), 1e-3) << k;
  }
  EXPECT_NEAR(points[0].X(), 600.0, 1e-6);

  reader.TransferRoots();
  EXPECT_GT(reader.NbShapes(), 0);
}

}  // namespace
}  // namespace tarvo::testing

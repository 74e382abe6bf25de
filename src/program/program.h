// The one object that holds every shared record of a run of Tarvo. Routines are free functions
// taking `Program&` first; nothing of the program's state lives in globals, so every test builds
// a fresh program and two programs can run side by side.
//
// This header includes record headers only (data and constants, no routines: each owner keeps its
// records in a `*_records.h`, `*_state.h` or record header beside its routine header), so including
// it declares no routine; a file includes the routine headers of what it calls. Of the session
// layer only session/session_state.h is included here. Layers.HeadersFollowTheLayers checks this.
#pragma once

#include <memory>
#include <string>

#include "interp/command_reader_records.h"
#include "interp/command_records.h"
#include "interp/command_table_records.h"
#include "interp/file_dialogs_records.h"
#include "interp/file_slots_records.h"
#include "interp/input_protocol_records.h"
#include "interp/language_records.h"
#include "interp/language_selection_records.h"
#include "interp/output_path_records.h"
#include "interp/path_names_records.h"
#include "interp/run_flags.h"
#include "interp/small_utilities_records.h"
#include "interp/staged_files_records.h"
#include "interp/status_step_records.h"
#include "interp/symbols_records.h"
#include "interp/version_banner_records.h"
#include "interp/work_file_records.h"
#include "batch/batch_records.h"
#include "diagnostics/diagnostics_records.h"
#include "listing/listing_state.h"
#include "model/attribute_sets_records.h"
#include "model/compression_records.h"
#include "model/system_definition_records.h"
#include "model/element_aux.h"
#include "model/element_table.h"
#include "model/element_walk_records.h"
#include "model/function_generators_records.h"
#include "model/model_state.h"
#include "online/interface_state.h"
#include "online/mefi_selection.h"
#include "online/online_state.h"
#include "operator/operator_records.h"
#include "optics/beam_state.h"
#include "optics/beam_store_records.h"
#include "optics/calc_control.h"
#include "optics/ellipse_helpers_records.h"
#include "optics/engine_state.h"
#include "optics/external_matrices.h"
#include "optics/fit_constraints.h"
#include "optics/fit_state_records.h"
#include "optics/higher_order.h"
#include "optics/matrix_cache_records.h"
#include "optics/transfer_matrices.h"
#include "optics/undo_journal_records.h"
#include "platform/fio/unit_table.h"
#include "platform/frame/frame.h"
#include "platform/system/clock.h"
#include "codes/centering_data.h"
#include "codes/codes_records.h"
#include "exchange/export_records.h"
#include "exchange/import_records.h"
#include "plotlib/eps_file_names_records.h"
#include "plotlib/eps_file_records.h"
#include "plots/hardcopy_records.h"
#include "plotlib/pen_plot_records.h"
#include "plotlib/picture_layouts_records.h"
#include "plotlib/plot_device_records.h"
#include "plotlib/plot_text_records.h"
#include "plotlib/screen_driver_records.h"
#include "plotlib/text_pages_records.h"
#include "plots/aperture_diagram_records.h"
#include "plots/display_list_records.h"
#include "plots/kept_replay_records.h"
#include "plots/envelope_window_records.h"
#include "plots/floor_plan_records.h"
#include "plots/floor_plan_state_records.h"
#include "plots/magnet_bars_records.h"
#include "plots/phase_window_records.h"
#include "plots/plot_range_set.h"
#include "plots/player_records.h"
#include "plots/plot_settings.h"
#include "plots/resonance_chart_records.h"
#include "plots/rf_bucket_records.h"
#include "plots/status_line_records.h"
#include "reports/reports_records.h"
#include "ring/cloud_store.h"
#include "ring/ring_state.h"
#include "session/session_state.h"
#include "shell/shell_records.h"
#include "shell/start_hook_records.h"
#include "store/card_file_records.h"
#include "store/job_results_records.h"
#include "store/library_directory.h"
#include "store/library_file_records.h"
#include "store/macro_menus_records.h"
#include "store/matrix_stores_records.h"
#include "store/result_buffer.h"
#include "store/settings_variables.h"

namespace tarvo {

// The two deliverables built from the same code: the later build (tarvo) and the earlier build
// (tarvo-2011), which differs in a few routines.
enum class BuildVariant { Later, Earlier };

class Program {
public:
  Program(Frame& frame, BuildVariant variant = BuildVariant::Later);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Takes back the idle work the program left with its frame, which may outlive it.
  ~Program();

  // The records are large (a full beam line is several megabytes): make programs on the heap.
  static std::unique_ptr<Program> create(Frame& frame, BuildVariant variant = BuildVariant::Later) {
    return std::make_unique<Program>(frame, variant);
  }

  bool earlier_build() const { return variant == BuildVariant::Earlier; }

  // --- platform ---
  Frame& frame;
  const BuildVariant variant;
  fio::UnitTable units;      // numbered units 0..99 of record I/O
  sys::Clock clock;          // date, time and CPU time; tests pin it
  std::string program_folder;  // the folder the program works in (the current folder at start)

  // --- element table and beam-line model ---
  ElementTable ELEMENT_TABLE;
  ElementAux ELEMENT_AUX;
  ElementRecord2 ELEMENT_RECORD2;
  TimeState TIME_STATE;
  ElementWalk ELEMENT_WALK;
  AttributeSets ATTRIBUTE_SETS;
  FgenTable FGEN_TABLE;
  FgenCounts FGEN_COUNTS;
  SysdefState SYSDEF_STATE;  // the new-system dialogue (SYSDEF)
  CompressionStore COMPRESSION_STORE;  // what the compressions keep between their calls (KOMP, SPARTA, HIGHMAT)
  ModelState MODEL_STATE;  // saved state of the editing routines (batch insertion, LINK, BUSLAZ, STRI_POS)

  // --- optics engine ---
  BeamState BEAM_STATE;
  CalcControl CALC_CONTROL;
  FitConstraints FIT_CONSTRAINTS;
  ExternalMatrices EXTERNAL_MATRICES;
  UndoJournal UNDO_JOURNAL;
  TransferMatrices TRANSFER_MATRICES;
  HigherOrder HIGHER_ORDER;
  EngineRunState ENGINE_RUN_STATE;  // saved state of the matrix engine between its calls
  FitState FIT_STATE;               // what the fit engine keeps between its calls
  MatrixCache MATRIX_CACHE;         // cumulative matrices of the line per element (MATROSE)
  EllipseHelperState ELLIPSE_HELPERS;  // the start beam ELSA keeps, MKTEST's structure flag

  // --- particle clouds (ring optics) ---
  CloudStore CLOUD_STORE;
  CloudCounts CLOUD_COUNTS;
  RingState RING_STATE;  // what the ring routines keep between calls

  MonitorReadings MONITOR_READINGS;  // the kept monitor readings (SUFKOP, SUFKAT)
  CorrectionData CORRECTION_DATA;    // the orbit correction's response table and prediction
  BumpTable BUMP_TABLE;              // the 16 orbit bumps and their steerers
  BumpFitState BUMP_FIT_STATE;       // the bump fit protocol between its calls
  AcceptanceData ACCEPTANCE_DATA;    // polygons of the emittance figure and the acceptance

  // --- system library ---
  SystemLibraryDirectory SYSTEM_LIBRARY_DIRECTORY;
  SystemLibraryIndex SYSTEM_LIBRARY_INDEX;  // the record layer's index and record cache
  ResultBuffer RESULT_BUFFER;
  SettingsVariables SETTINGS_VARIABLES;
  SystemTitle SYSTEM_TITLE;
  DesignValues DESIGN_VALUES;
  SelectionState SELECTION_STATE;
  MatrixStores MATRIX_STORES;   // PUTM .. GETA and the storage journal
  KeptBeam SAVED_BEAM;          // the saved-beam record of SAVS and LESS (56 values)
  JobResultState JOB_RESULTS;
  BatchState BATCH_STATE;  // the batch run at the program's end: its driver, case identifiers and phase-space pages
  CardFileState CARD_FILE;
  MacroMenuTable MACRO_MENUS;

  // --- beam-line plots ---
  ElementPosition ELEMENT_POSITION;
  LocusState LOCUS_STATE;
  DisplayList DISPLAY_LIST;
  KeptReplay KEPT_REPLAY;  // the last replay of the whole list on the screen, to be repeated
  ApertureWalkState APERTURE_WALK;
  OutlineCorrection OUTLINE_CORRECTION;
  PlotFrameState PLOT_FRAME_STATE;
  PlotScales PLOT_SCALES;
  EnvelopePlotState ENVELOPE_PLOT;
  PlanOptions PLAN_OPTIONS;
  PlanPen PLAN_PEN;
  PlanState PLAN_STATE;
  LabelState LABEL_STATE;
  MagnetBarSettings MAGNET_BARS;
  LineExtentState LINE_EXTENT;
  StatusLineState STATUS_LINE;
  PlotCommandText PLOT_COMMAND_TEXT;
  PlotRangeSet PLOT_RANGE_SET;
  PhaseWindowState PHASE_WINDOW;  // the phase-space window: window flags, ranges, frame memory, coefficient displays
  ResonanceSearch RESONANCE_SEARCH;            // the resonance line nearest to the last click (RESOK)
  MultiturnRecord MULTITURN_RECORD;            // result of a multiturn-injection study
  MultiturnWindow MULTITURN_WINDOW;            // MI_PLOT's best window of consecutive turns
  EnvelopeWindowState ENVELOPE_WINDOW_STATE;   // the interactive envelope window (CURS)
  PlayerState PLAYER_STATE;                    // the animated phase-space run (PLAYER)

  // --- command interpreter ---
  ArgRecord ARG_RECORD;
  InputLine INPUT_LINE;
  LineBuffer LINE_BUFFER;
  MessageTable MESSAGE_TABLE;
  RunFlags RUN_FLAGS;
  UnitNumbers UNIT_TABLE;
  OutputPathState OUTPUT_PATH;
  ReaderState READER_STATE;
  CommandTable COMMAND_TABLE;
  PathNames PATH_NAMES;
  FileDialogState FILE_DIALOGS;
  RandomState RANDOM_STATE;
  LanguageHooks LANGUAGE_HOOKS;
  // --- dispatcher, stored procedures, symbols, input protocol ---
  ProgramTitle PROGRAM_TITLE;
  SessionLoopState SESSION_LOOP_STATE;
  StatusFlags STATUS_FLAGS;
  StatusStepState STATUS_STEP;
  ProcedureStore PROCEDURE_STORE;
  SymbolTable SYMBOL_TABLE;
  InputProtocolState INPUT_PROTOCOL;
  WorkFileState WORK_FILE;
  // --- main program, nested command runs, file slots, banner ---
  MainProgramState MAIN_PROGRAM;
  MacroQueue MACRO_QUEUE;
  FileSlotTable FILE_SLOT_TABLE;
  StagedOutputState STAGED_OUTPUT;  // the set of files being written whole or not at all
  VersionBannerState STARTM_STATE;
  TypfelState TYPFEL_STATE;
  // --- plot library and shell records that the start-up and the main loop use ---
  PlotSettings PLOT_SETTINGS;
  PlotScreenState PLOT_SCREEN;
  PlotDeviceState PLOT_DEVICE;
  EpsFileNames EPS_FILE_NAMES;  // name of the next PostScript file and the PostScript unit
  PenPlotState PEN_PLOT;        // what PLOTX keeps between calls
  SymblxState SYMBLX_STATE;     // what SYMBLX keeps between calls
  PlotEpsState PLOT_EPS;
  HpboxState HPBOX_STATE;
  SheetGrid SHEET_GRID;
  TextPagesState TEXT_PAGES;  // text-page line count and the paged document
  HcopState HCOP_STATE;       // the hardcopy's frame switch and last device word
  InfoBoxState INFO_BOX_STATE;
  InfoButtons INFO_BUTTONS;  // the six buttons below the info window's text
  ClickState CLICK_STATE;
  MenuState MENU_STATE;
  ShellState SHELL_STATE;  // menu texts, macro slots, mouse modes, status dialog and help file
  // --- status, listings and element information ---
  ListingState LISTING_STATE;
  // --- export dispatcher ---
  ExportState EXPORT_STATE;
  ImportState IMPORT_STATE;  // the import entry: kept text of the last exchange file, scanner state, readers
  // --- exchange with other optics codes ---
  CenteringData CENTERING_DATA;  // the beam-alignment device lines of the device file
  CodesState CODES_STATE;  // what the readers of other codes' files keep between calls
  // --- reports, tables and CAD output ---
  OpticsFileState OPTICS_FILE_STATE;  // the optics macro file's unit and path (SAVOPT, LESOPT)
  MagnetTableState MAGNET_TABLE_STATE;  // the decimal-comma switch of the magnet table
  IgesState IGES_STATE;                 // the IGES writer's run: counts, spools, previous point
  RefpState REFP_STATE;                 // the reference-point list under way and its point set
  ReportState REPORT_STATE;             // the report dialog: file, page, grid, diagrams and text box
  // --- control-system selection ---
  MefiSelection MEFI_SELECTION;
  // --- control-system device access ---
  InterfaceState INTERFACE_STATE;  // the interface library, its status words and the beam parameters
  OnlineState ONLINE_STATE;        // working values of the dispatcher, its edition layers and tables
  // --- online operator tools ---
  OperatorState OPERATOR_STATE;  // the expert console's saved fields, the beam-line menu state
};

}  // namespace tarvo

// A dialog box built from a dialog record: controls at their places in dialog units, the user's
// changes reported as events for the program thread, and the program's changes shown again.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

#include "platform/frame/qt/dialog_view.h"

class QButtonGroup;

namespace tarvo {

class DialogBox : public QDialog {
public:
  using Report = std::function<void(const DialogEvent&)>;

  DialogBox(int key, const DialogView& view, Report report, QWidget* parent);

  // Shows controls the program changed (and its title).
  void show_changes(const std::vector<DialogControl>& changed, const std::string& title);
  // The widget of a control (its object name is the control id), nullptr when there is none.
  QWidget* control_widget(int id) const;

  void reject() override;  // Escape or the close button of the window

private:
  void build(const DialogControl& control);
  void show_control(const DialogControl& control);
  void report(DialogEvent::Kind kind, int id, int state, const QString& text = {});
  QRect place(const DialogControl& control) const;
  void fit_texts();
  int free_width(int id, int wanted) const;

  int key_;
  Report report_;
  std::map<int, QWidget*> widgets_;
  std::map<int, ControlKind> kinds_;
  std::map<int, QRect> placed_;               // by control id: the place its record gives it
  QSize resource_size_;                        // the size the dialog record gives the box
  std::map<int, QButtonGroup*> radio_groups_;  // by control id
  QButtonGroup* open_group_ = nullptr;         // the group of the radio buttons being built
  QPoint base_units_;     // pixels per 4 horizontal and per 8 vertical dialog units
  bool showing_ = false;  // the program's changes are being shown: widgets report nothing
};

}  // namespace tarvo

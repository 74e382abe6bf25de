// Dialog boxes from dialog records: one widget per control, placed in dialog units.
#include "platform/frame/qt/dialog_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

#include "platform/frame/qt/qt_text.h"

namespace tarvo {

namespace {

QStringList to_qstrings(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items) list << to_qstring(item);
  return list;
}

QStringList items_of(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

QStringList items_of(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

}  // namespace

// Each control is built first and only then shown through show_changes with the full list.
// showing_ is set during that call, so filling in texts, states and items reports nothing back to
// the program, and fit_texts sees the real texts. Group boxes are lowered between these two steps.
DialogBox::DialogBox(int key, const DialogView& view, Report report, QWidget* parent)
    : QDialog(parent), key_(key), report_(std::move(report)) {
  const QFontMetrics metrics(font());
  base_units_ = {metrics.averageCharWidth(), metrics.height()};
  setWindowTitle(to_qstring(view.title));
  // Dialog units become pixels here just as in place(). With an average character width of 7 and a
  // height of 16, a record width of 200 gives 200 * 7 / 4 = 350 pixels, and a height of 100 gives
  // 100 * 16 / 8 = 200.
  resource_size_ = {view.width * base_units_.x() / 4, view.height * base_units_.y() / 8};
  setFixedSize(resource_size_);
  for (const DialogControl& control : view.controls) build(control);
  // Group boxes lie behind the controls they frame.
  for (const auto& [id, widget] : widgets_)
    if (kinds_[id] == ControlKind::GroupBox) widget->lower();
  show_changes(view.controls, view.title);
}

namespace {

// The width a text control placed at `at` needs to show its text whole; 0 for other controls. A
// label with room for one line needs its text's width; one with room for more wraps its text.
int text_width(QWidget* widget, const QRect& at) {
  // A label whose place is at least two lines high wraps its text, and an empty label needs
  // nothing, so both return 0. Otherwise the label needs its text's width plus twice its margin
  // and frame, plus 2 pixels.
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    const QFontMetrics metrics = label->fontMetrics();
    if (label->text().isEmpty() || at.height() >= 2 * metrics.height()) return 0;
    const int margins = 2 * (label->margin() + label->frameWidth()) + 2;
    return metrics.horizontalAdvance(label->text()) + margins;
  }
  // For these buttons the size hint already counts the indicator or bevel as well as the text.
  if (qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget) || qobject_cast<QPushButton*>(widget))
    return widget->sizeHint().width();
  return 0;
}

}  // namespace

// The method starts from the wanted right edge, at.x() + wanted. It pulls that edge back to one
// pixel left of any other non-group control that overlaps these rows and starts further right.
// Example: at.x() = 10, wanted = 100, and a control on the same rows starts at 80. Then right =
// min(110, 79) = 79 and the result is 69, which can be less than the current width.
int DialogBox::free_width(int id, int wanted) const {
  // Up to the next control to the right on the same rows; group boxes frame, they take no room.
  const QRect at = placed_.at(id);
  int right = at.x() + wanted;
  for (const auto& [other, place] : placed_) {
    if (other == id || kinds_.at(other) == ControlKind::GroupBox) continue;
    const bool same_rows = place.top() <= at.bottom() && place.bottom() >= at.top();
    if (same_rows && place.left() > at.left()) right = std::min(right, place.left() - 1);
  }
  return right - at.x();
}

void DialogBox::fit_texts() {
  // The font on this screen is not the one the layout was made for: a text control whose text
  // would be cut is widened into the free room to its right (never narrowed), a group box grows
  // round the controls placed in it, and the box round them all.
  for (const auto& [id, widget] : widgets_) {
    // Each pass starts from the record's place rather than from the widget's current geometry.
    // Repeated calls from show_changes therefore never add widenings on top of earlier ones.
    const QRect at = placed_.at(id);
    const int needed = kinds_[id] == ControlKind::GroupBox ? 0 : text_width(widget, at);
    // A control is widened only when its text needs more than it has. The max keeps the record
    // width when free_width comes back smaller, so a control is never narrowed.
    const int width = needed > at.width() ? std::max(at.width(), free_width(id, needed)) : at.width();
    widget->setGeometry(at.x(), at.y(), width, at.height());
  }
  for (const auto& [id, box] : widgets_) {
    if (kinds_[id] != ControlKind::GroupBox) continue;
    // Membership is decided on the record places, so the widening above does not change which
    // controls a box holds. The right edge, however, follows the widened geometry, plus one base
    // unit, which is 4 dialog units.
    QRect frame = box->geometry();
    for (const auto& [other, widget] : widgets_)
      if (other != id && placed_.at(id).contains(placed_.at(other).topLeft()))
        frame.setRight(std::max(frame.right(), widget->geometry().right() + base_units_.x()));
    box->setGeometry(frame);
  }
  QRect all;
  // The union of an empty QRect with a widget's rectangle is that rectangle, so the first widget
  // starts the bound.
  for (const auto& [id, widget] : widgets_) all |= widget->geometry();
  // The margins are base_units_.x() * 7 / 4 and base_units_.y() * 7 / 8, that is 7 dialog units
  // each way. The box never becomes smaller than the size its record gives.
  setFixedSize(std::max(resource_size_.width(), all.right() + base_units_.x() * 7 / 4 + 1),
               std::max(resource_size_.height(), all.bottom() + base_units_.y() * 7 / 8 + 1));
}

// Horizontal values are converted with x / 4 and vertical values with y / 8. With base units (8,
// 16), a control at (10, 20) lands at pixel (20, 40).
QRect DialogBox::place(const DialogControl& c) const {
  return {c.x * base_units_.x() / 4, c.y * base_units_.y() / 8, c.width * base_units_.x() / 4,
          c.height * base_units_.y() / 8};
}

QWidget* DialogBox::control_widget(int id) const {
  const auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

void DialogBox::report(DialogEvent::Kind kind, int id, int state, const QString& text) {
  // Some signals, such as valueChanged and currentRowChanged, also fire when show_control sets a
  // value. The showing_ flag keeps such programmatic changes from echoing back as user events.
  if (showing_) return;
  report_(DialogEvent{key_, kind, id, state, to_latin1(text)});
}

void DialogBox::reject() {
  // Control id 0 and state 0 stand for a close without a push button. The event is reported before
  // the box hides.
  report(DialogEvent::Kind::Closed, 0, 0);
  QDialog::reject();
}

void DialogBox::build(const DialogControl& c) {
  using Kind = DialogEvent::Kind;
  const int id = c.id;
  QWidget* widget = nullptr;
  // Any control that is not a radio button ends the open group. Radio buttons that follow one
  // another in the record therefore share one QButtonGroup, just as radio_group in dialog_view.cpp
  // groups them.
  if (c.kind != ControlKind::RadioButton) open_group_ = nullptr;
  switch (c.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(this);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::GroupBox:
      widget = new QGroupBox(this);
      break;
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(this);
      // With auto-default off, only the record's DefaultPushButton takes Return. A focused button
      // does not.
      button->setAutoDefault(false);
      button->setDefault(c.kind == ControlKind::DefaultPushButton);
      connect(button, &QPushButton::clicked, this, [this, id] { report(Kind::Pressed, id, 0); });
      widget = button;
      break;
    }
    case ControlKind::RadioButton: {
      auto* button = new QRadioButton(this);
      if (open_group_ == nullptr) open_group_ = new QButtonGroup(this);
      open_group_->addButton(button);
      radio_groups_[id] = open_group_;
      // Only the "on" click is reported. Turning the group's other buttons off in the record
      // happens in take_user_change on the program side.
      connect(button, &QRadioButton::clicked, this, [this, id] { report(Kind::State, id, 1); });
      widget = button;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(this);
      connect(box, &QCheckBox::clicked, this, [this, id](bool on) { report(Kind::State, id, on ? 1 : 0); });
      widget = box;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(this);
      connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { report(Kind::Text, id, 0, text); });
      widget = edit;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(this);
      // Qt rows count from 0 and record states count from 1. Row 2 reports state 3, and row -1 (no
      // current row) reports state 0.
      connect(list, &QListWidget::currentRowChanged, this, [this, id](int row) { report(Kind::State, id, row + 1); });
      widget = list;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(this);
      connect(combo, &QComboBox::activated, this, [this, id](int index) { report(Kind::State, id, index + 1); });
      widget = combo;
      break;
    }
    case ControlKind::ScrollBar: {
      // The orientation follows the shape: width >= height gives a horizontal bar, so a square one
      // is horizontal too.
      auto* bar = new QScrollBar(c.width >= c.height ? Qt::Horizontal : Qt::Vertical, this);
      connect(bar, &QScrollBar::valueChanged, this, [this, id](int value) { report(Kind::State, id, value); });
      widget = bar;
      break;
    }
  }
  widget->setObjectName(QString::number(id));
  widget->setGeometry(place(c));
  // placed_ keeps the record's place for good. fit_texts and free_width always measure from it,
  // not from a widened geometry.
  placed_[id] = place(c);
  widgets_[id] = widget;
  kinds_[id] = c.kind;
}

void DialogBox::show_changes(const std::vector<DialogControl>& changed, const std::string& title) {
  showing_ = true;
  // showing_ stays set until fit_texts has run, so every signal caused by these updates is dropped
  // in report().
  setWindowTitle(to_qstring(title));
  for (const DialogControl& control : changed) show_control(control);
  fit_texts();
  showing_ = false;
}

void DialogBox::show_control(const DialogControl& c) {
  QWidget* widget = control_widget(c.id);
  // An id with no widget, such as one the box was not built with, is ignored.
  if (widget == nullptr) return;
  widget->setEnabled(c.enabled);
  const QString text = to_qstring(c.text);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
    radio->setText(text);
    QButtonGroup* buttons = radio_groups_[c.id];
    // An exclusive group keeps its checked button: lift that for a moment to turn one off.
    buttons->setExclusive(c.state != 0);
    radio->setChecked(c.state != 0);
    buttons->setExclusive(true);
  } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    box->setText(text);
    box->setChecked(c.state != 0);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // The text is set only when it differs, so the echo of text the user is typing leaves the
    // field and its cursor as they are.
    if (edit->text() != text) edit->setText(text);
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    const QStringList items = to_qstrings(c.items);
    // The list is refilled only when the record's items differ from those shown. Then the current
    // row is set, and state 0 gives row -1, meaning no row.
    if (items_of(list) != items) {
      list->clear();
      list->addItems(items);
    }
    list->setCurrentRow(c.state - 1);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    const QStringList items = to_qstrings(c.items);
    if (items_of(combo) != items) {
      combo->clear();
      combo->addItems(items);
    }
    // State 0 gives index -1, which leaves the combo box without a current item.
    combo->setCurrentIndex(c.state - 1);
  } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
    // The range is set before the value, so the value is clamped into the new range rather than
    // the old one.
    bar->setRange(c.range_min, c.range_max);
    bar->setValue(c.state);
  }
}

}  // namespace tarvo

// The command window: a read-only text area that keeps its last line open for prompts, and an
// input line whose typed lines go to the program.
#include "platform/frame/qt/command_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/frame/qt/font_choice.h"

namespace tarvo {

namespace {

// Finished lines lose their trailing blanks, as they would on a screen.
QString without_trailing_blanks(const QString& text) {
  // Only spaces are removed, not tabs: "ab  " gives "ab", and "   " gives an empty string.
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
  return text.left(end);
}

}  // namespace

CommandWindow::CommandWindow(std::function<void(const QString&)> line_entered, QWidget* parent)
    : QWidget(parent), text_(new QPlainTextEdit(this)), input_(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch gives all extra height to the text area; the input line keeps its own height.
  layout->addWidget(text_, 1);
  layout->addWidget(input_);

  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With no focus on the text area and the input line as focus proxy, focus given to the window
  // goes to the input line.
  text_->setFocusPolicy(Qt::NoFocus);
  input_->setObjectName("command_input");
  setFocusProxy(input_);

  // The line is taken and the input cleared before the callback runs, so the callback finds an
  // empty input line.
  connect(input_, &QLineEdit::returnPressed, this, [this, line_entered = std::move(line_entered)] {
    const QString line = input_->text();
    input_->clear();
    line_entered(line);
  });
  set_text_font(make_font(FontRequest{}));
}

void CommandWindow::write(const QString& text, bool end_line) {
  // Text always goes at the end of the document, wherever the view's cursor is.
  QTextCursor cursor(text_->document());
  cursor.movePosition(QTextCursor::End);
  if (end_line) {
    // Only the text passed now loses its trailing blanks; text written earlier on the open line
    // keeps them.
    cursor.insertText(without_trailing_blanks(text));
    // The new empty block is where the next write starts.
    cursor.insertBlock();
    line_open_ = false;
  } else {
    cursor.insertText(text);
    // Empty text does not open a line, and once open a line stays open until it is ended.
    line_open_ = line_open_ || !text.isEmpty();
  }
  // After each write the view scrolls to the newest line.
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void CommandWindow::end_open_line() {
  // An empty line is added only when a prompt is open.
  if (line_open_) write(QString(), true);
}

void CommandWindow::show_answer(const QString& line) { write(line, true); }

void CommandWindow::clear() {
  text_->clear();
  line_open_ = false;
}

void CommandWindow::set_text_font(const QFont& font) {
  text_->setFont(font);
  input_->setFont(font);
}

void CommandWindow::set_text_colour(const QColor& colour) {
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Text, colour);
  text_->setPalette(palette);
}

void CommandWindow::set_background(const QColor& colour) {
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Base, colour);
  text_->setPalette(palette);
}

// The extra block is the empty one after the last ended line; counts below 1 count as 1, so 100
// rows keep 101 blocks.
void CommandWindow::set_scrollback(int rows) { text_->setMaximumBlockCount(std::max(rows, 1) + 1); }

QSize CommandWindow::cell() const { return cell_size(text_->font()); }

QSize CommandWindow::size_for_cells(int columns, int rows) const {
  const QSize c = cell();
  const int margin = static_cast<int>(std::ceil(text_->document()->documentMargin()));
  const int frame = 2 * text_->frameWidth() + 2 * margin;
  const int scroll_bar = text_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text_);
  const int width = columns * c.width() + frame + scroll_bar + 2;
  // The input line stands for the last row, where a text window takes its typing.
  const int height = std::max(rows - 1, 1) * c.height() + frame + input_->sizeHint().height();
  return {width, height};
}

QSize CommandWindow::cells_shown() const {
  const QSize c = cell();
  const int margins = 2 * static_cast<int>(std::ceil(text_->document()->documentMargin()));
  // The "+ 1" counts the input line as a row, as size_for_cells does. Example: viewport height
  // 480, margin 4, cell height 16 gives (480 − 8) / 16 + 1 = 30.
  return {(text_->viewport()->width() - margins) / c.width(), (text_->viewport()->height() - margins) / c.height() + 1};
}

QString CommandWindow::text() const {
  QString all;
  // After an ended line the last block is empty, so the text ends with '\n'. An open line ends
  // without one.
  for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
    all += block.text();
    if (block.next().isValid()) all += QLatin1Char('\n');
  }
  return all;
}

}  // namespace tarvo

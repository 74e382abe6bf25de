// The command window: a scrolling text area for the program's lines and an input line below it.
// A text written without a line end leaves its line open (a prompt); the answer the program
// takes is shown behind it and ends the line.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace tarvo {

class CommandWindow : public QWidget {
public:
  // `line_entered` receives every line typed into the input line (on the window thread).
  explicit CommandWindow(std::function<void(const QString&)> line_entered, QWidget* parent = nullptr);

  void write(const QString& text, bool end_line);
  void end_open_line();
  // Shows a line the program took as its answer, behind an open prompt, and ends the line.
  void show_answer(const QString& line);
  void clear();

  void set_text_font(const QFont& font);
  void set_text_colour(const QColor& colour);
  void set_background(const QColor& colour);
  // The number of lines kept for scrolling back.
  void set_scrollback(int rows);

  // Size of the window contents that shows `columns` x `rows` text cells, the input line
  // counting as the last row.
  QSize size_for_cells(int columns, int rows) const;
  QSize cells_shown() const;
  QSize cell() const;

  QString text() const;  // all lines, each ended by '\n' except an open last line
  QLineEdit* input() const { return input_; }

private:
  QPlainTextEdit* text_;
  QLineEdit* input_;
  bool line_open_ = false;  // the last line holds text and has not been ended
};

}  // namespace tarvo

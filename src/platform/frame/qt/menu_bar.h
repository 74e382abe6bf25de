// The frame window's menus as the program addresses them: menus by position from 1 (left to
// right), items by position from 1 within a menu, item 0 standing for the menu itself. Each item
// has its flags and a callback that runs on the program thread.
#pragma once

#include <QString>

#include <functional>
#include <string_view>
#include <vector>

#include "platform/frame/frame.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tarvo {

class MenuBar {
public:
  // `post` hands a callback to the program thread.
  MenuBar(QMenuBar* bar, std::function<void(std::function<void()>)> post);

  // A menu the frame itself offers until the program replaces it; its actions run on the
  // window thread.
  void add_frame_menu(const QString& title, const std::vector<std::pair<QString, std::function<void()>>>& items);

  // Appending to the position behind the last menu makes a new menu titled `text`.
  bool append(int menu, std::string_view text, int flags, MenuCallback callback);
  // Item 0 inserts a new menu titled `text` at position `menu`.
  bool insert(int menu, int item, std::string_view text, int flags, MenuCallback callback);
  // Item 0 deletes the whole menu.
  bool remove(int menu, int item);
  bool modify_flags(int menu, int item, int flags);
  bool modify_text(int menu, int item, std::string_view text);

  int menu_count() const { return static_cast<int>(menus_.size()); }
  // The action of an item, for tests; nullptr when there is none.
  QAction* action(int menu, int item) const;

private:
  struct Item {
    QAction* action = nullptr;
    MenuCallback callback;
  };
  struct Menu {
    QMenu* menu = nullptr;
    std::vector<Item> items;
  };

  bool insert_menu(int position, std::string_view title);
  QAction* make_item(Menu& menu, int position, std::string_view text, int flags, MenuCallback callback);
  void triggered(QAction* action);

  QMenuBar* bar_;
  std::function<void(std::function<void()>)> post_;
  std::vector<Menu> menus_;
};

// Sets an action's look from item flags: grayed or enabled, separator, check mark. Flags that
// say nothing about a property leave it as it was.
void apply_menu_flags(QAction* action, int flags);

}  // namespace tarvo

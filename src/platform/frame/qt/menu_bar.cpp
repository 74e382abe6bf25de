// Menus by position with program callbacks; a chosen item's callback is handed to the program
// thread with the item's check state.
#include "platform/frame/qt/menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/frame/qt/qt_text.h"

namespace tarvo {

namespace {

// A menu text as the program gives it: it ends at its first NUL.
QString menu_qstring(std::string_view text) { return to_qstring(text.substr(0, text.find('\0'))); }

// A menu on the bar shows while its title has a letter or it holds an item: a menu kept free for the
// macro library or the device file ("& ", no items yet) takes no place on the bar, where its
// mnemonic blank would show as a lone underline.
void show_if_used(QMenu* menu) {
  QString title = menu->title();
  title.remove('&');
  menu->menuAction()->setVisible(!title.trimmed().isEmpty() || !menu->actions().isEmpty());
}

}  // namespace

void apply_menu_flags(QAction* action, int flags) {
  if (flags & MENU_SEPARATOR) action->setSeparator(true);
  if (flags & MENU_GRAYED) action->setEnabled(false);
  if (flags & MENU_ENABLED) action->setEnabled(true);
  // An unchecked item shows no empty box, only a checked one its mark.
  if (flags & MENU_CHECKED) {
    action->setCheckable(true);
    action->setChecked(true);
  } else if (flags & MENU_UNCHECKED) {
    action->setChecked(false);
    action->setCheckable(false);
  }
}

MenuBar::MenuBar(QMenuBar* bar, std::function<void(std::function<void()>)> post) : bar_(bar), post_(std::move(post)) {}

void MenuBar::add_frame_menu(const QString& title,
                             const std::vector<std::pair<QString, std::function<void()>>>& items) {
  auto* menu = new QMenu(title, bar_);
  bar_->addMenu(menu);
  Menu entry{menu, {}};
  for (const auto& [text, action] : items) {
    QAction* a = menu->addAction(text);
    QObject::connect(a, &QAction::triggered, menu, action);
    entry.items.push_back({a, {}});
  }
  menus_.push_back(std::move(entry));
}

bool MenuBar::insert_menu(int position, std::string_view title) {
  if (position < 1 || position > menu_count() + 1) return false;
  auto* menu = new QMenu(menu_qstring(title), bar_);
  if (position <= menu_count())
    bar_->insertMenu(menus_[position - 1].menu->menuAction(), menu);
  else
    bar_->addMenu(menu);
  menus_.insert(menus_.begin() + (position - 1), Menu{menu, {}});
  show_if_used(menu);
  return true;
}

QAction* MenuBar::make_item(Menu& menu, int position, std::string_view text, int flags, MenuCallback callback) {
  auto* action = new QAction(menu_qstring(text), menu.menu);
  if (position <= static_cast<int>(menu.items.size()))
    menu.menu->insertAction(menu.items[position - 1].action, action);
  else
    menu.menu->addAction(action);
  apply_menu_flags(action, flags);
  QObject::connect(action, &QAction::triggered, menu.menu, [this, action] { triggered(action); });
  menu.items.insert(menu.items.begin() + (position - 1), Item{action, std::move(callback)});
  show_if_used(menu.menu);
  return action;
}

bool MenuBar::append(int menu, std::string_view text, int flags, MenuCallback callback) {
  if (menu == menu_count() + 1) return insert_menu(menu, text);
  if (menu < 1 || menu > menu_count()) return false;
  Menu& m = menus_[menu - 1];
  make_item(m, static_cast<int>(m.items.size()) + 1, text, flags, std::move(callback));
  return true;
}

bool MenuBar::insert(int menu, int item, std::string_view text, int flags, MenuCallback callback) {
  if (item == 0) return insert_menu(menu, text);
  if (menu < 1 || menu > menu_count()) return false;
  Menu& m = menus_[menu - 1];
  if (item < 1 || item > static_cast<int>(m.items.size()) + 1) return false;
  make_item(m, item, text, flags, std::move(callback));
  return true;
}

bool MenuBar::remove(int menu, int item) {
  if (menu < 1 || menu > menu_count()) return false;
  Menu& m = menus_[menu - 1];
  if (item == 0) {
    delete m.menu;  // removes its entry from the bar and its actions with it
    menus_.erase(menus_.begin() + (menu - 1));
    return true;
  }
  if (item < 1 || item > static_cast<int>(m.items.size())) return false;
  delete m.items[item - 1].action;
  m.items.erase(m.items.begin() + (item - 1));
  show_if_used(m.menu);
  return true;
}

bool MenuBar::modify_flags(int menu, int item, int flags) {
  if (menu < 1 || menu > menu_count()) return false;
  Menu& m = menus_[menu - 1];
  if (item == 0) {
    apply_menu_flags(m.menu->menuAction(), flags & (MENU_GRAYED | MENU_ENABLED));
    return true;
  }
  if (item < 1 || item > static_cast<int>(m.items.size())) return false;
  apply_menu_flags(m.items[item - 1].action, flags);
  return true;
}

bool MenuBar::modify_text(int menu, int item, std::string_view text) {
  QAction* a = action(menu, item);
  if (a == nullptr) return false;
  if (item == 0) {
    menus_[menu - 1].menu->setTitle(menu_qstring(text));
    show_if_used(menus_[menu - 1].menu);
  } else
    a->setText(menu_qstring(text));
  return true;
}

QAction* MenuBar::action(int menu, int item) const {
  if (menu < 1 || menu > menu_count()) return nullptr;
  const Menu& m = menus_[menu - 1];
  if (item == 0) return m.menu->menuAction();
  if (item < 1 || item > static_cast<int>(m.items.size())) return nullptr;
  return m.items[item - 1].action;
}

void MenuBar::triggered(QAction* action) {
  for (const Menu& m : menus_) {
    for (const Item& entry : m.items) {
      if (entry.action != action) continue;
      // The program sets check marks itself: undo the toggle Qt made on the click.
      const bool checked = action->isCheckable() && !action->isChecked();  // the state before the click
      if (action->isCheckable()) action->setChecked(checked);
      if (entry.callback) post_([callback = entry.callback, checked] { callback(checked); });
      return;
    }
  }
}

}  // namespace tarvo

#pragma once

#include "PageControls.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

namespace kestrum {

// The main window's controls by name and array index, the way the window's
// code addresses them: DummyT(3), LogCheck, RepSort(5). Named controls have
// index -1.
//
// The window builds a page when it is first shown. A lookup of a control
// that is not built yet asks the builder (if one is set) to build it, so
// callers see every control; findBuilt and lookups inside a BuiltOnly scope
// never build, for code that must leave unbuilt pages alone (the binding).
class ControlRegistry {
public:
  using Builder = std::function<void(const QString &name, int index)>;

  void add(const QString &name, int index, QWidget *control) {
    controls_.insert({name, index}, control);
  }
  void setBuilder(Builder builder) { builder_ = std::move(builder); }

  // Lookups in its lifetime see only the controls built so far.
  class BuiltOnly {
  public:
    explicit BuiltOnly(const ControlRegistry &controls) : controls_(controls) {
      ++controls_.builtOnly_;
    }
    ~BuiltOnly() { --controls_.builtOnly_; }
    BuiltOnly(const BuiltOnly &) = delete;
    BuiltOnly &operator=(const BuiltOnly &) = delete;

  private:
    const ControlRegistry &controls_;
  };

  QWidget *findBuilt(const QString &name, int index = -1) const {
    return controls_.value({name, index});
  }
  template <typename T> void add(ControlArrayName<T> array, int index, T *control) {
    add(QString::fromLatin1(array.name), index, control);
  }
  QWidget *find(const QString &name, int index = -1) const {
    if (QWidget *control = findBuilt(name, index))
      return control;
    if (!builder_ || builtOnly_ > 0)
      return nullptr;
    BuiltOnly building(*this);
    builder_(name, index);
    return findBuilt(name, index);
  }
  bool contains(const QString &name, int index = -1) const {
    return controls_.contains({name, index});
  }
  // Number of registered members of an array (or 1 for a named control).
  int count(const QString &name) const {
    int n = 0;
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it)
      n += it.key().first == name;
    return n;
  }
  template <typename T> T *get(const QString &name, int index = -1) const {
    return qobject_cast<T *>(find(name, index));
  }
  // The control under a name of PageControls, as the widget class the name
  // carries.
  template <typename T> T *get(ControlName<T> control) const {
    return get<T>(QString::fromLatin1(control.name));
  }
  template <typename T> T *get(ControlArrayName<T> array, int index) const {
    return get<T>(QString::fromLatin1(array.name), index);
  }

private:
  QHash<QPair<QString, int>, QWidget *> controls_;
  Builder builder_;
  mutable int builtOnly_ = 0;
};

} // namespace kestrum

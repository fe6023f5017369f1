// Forms: the window that owns a task's controls, placing a control by class
// name (creation, and at run time the load of its saved properties), removing
// it, the after-load message, and the property path of saved forms.
#include <algorithm>

#include "vbhost/desktop.h"
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

ControlImpl& Own(Control& control) {
  auto* own = dynamic_cast<ControlImpl*>(&control);
  if (own == nullptr) throw Error(ErrorKind::UnknownClass, "not a control of this host");
  return *own;
}

}  // namespace

FormImpl::FormImpl(vbhost::Task& task, std::string name) : task_(task), name_(std::move(name)) {
  AcquireWindowClasses(task_.instance);
  window_ = CreateWindow(kFormWindowClass, name_.c_str(), 0, 0, 0, 0, 0, 0, 0,
                         WindowClassInstance(), nullptr);
  if (window_ == 0) {
    window_ = desktop::WindowWithoutDisplay(kFormWindowClass, name_.c_str(), 0,
                                            WindowClassInstance());
  }
  if (window_ == 0) {
    ReleaseWindowClasses();
    throw Error(ErrorKind::CreateFailed, "cannot make the window of form " + Shortened(name_));
  }
}

FormImpl::~FormImpl() {
  while (!controls_.empty()) {
    byName_.erase(controls_.back()->Name());
    controls_.pop_back();
  }
  if (IsWindow(window_)) DestroyWindow(window_);
  ReleaseWindowClasses();
}

ControlImpl* FormImpl::FindImpl(const std::string& name) const {
  const auto found = byName_.find(name);
  return found != byName_.end() ? found->second : nullptr;
}

// The next free number after the default name, from the first number not
// known to be taken; each placement thus tries a number or two, however
// many controls the form holds.
std::string FormImpl::FreeName(const std::string& base) {
  int& first = firstFree_.try_emplace(base, 1).first->second;
  for (;; ++first) {
    std::string name = base + std::to_string(first);
    if (FindImpl(name) == nullptr) return name;
  }
}

void FormImpl::NameLeft(const std::string& name) {
  for (auto& [base, first] : firstFree_) {
    const int number = DefaultNameNumber(name, base);
    if (number > 0 && number < first) first = number;
  }
}

void FormImpl::Place(std::unique_ptr<ControlImpl> control) {
  byName_.emplace(control->Name(), control.get());
  controls_.push_back(std::move(control));
}

std::unique_ptr<ControlImpl> FormImpl::Take(ControlImpl* control) {
  const auto it = std::find_if(controls_.begin(), controls_.end(),
                               [control](const auto& own) { return own.get() == control; });
  std::unique_ptr<ControlImpl> taken = std::move(*it);
  controls_.erase(it);
  byName_.erase(taken->Name());
  NameLeft(taken->Name());
  return taken;
}

void FormImpl::Renamed(ControlImpl& control, const std::string& from) {
  byName_.erase(from);
  byName_.emplace(control.Name(), &control);
  NameLeft(from);
}

Control& FormImpl::AddControl(const std::string& className, const std::string& name) {
  return *ApplicationCall(task_, [&]() -> Control* {
    const auto model = task_.models.find(NameKey(className));
    if (model == task_.models.end()) {
      throw Error(ErrorKind::UnknownClass, Shortened(name_) + ": no control class " +
                                               Shortened(className) + " is registered");
    }
    const std::string chosen = name.empty() ? FreeName(model->second->defaultName) : name;
    if (FindImpl(chosen) != nullptr) {
      throw Error(ErrorKind::NameInUse,
                  Shortened(name_) + " already has a control named " + Shortened(chosen));
    }
    auto control = std::make_unique<ControlImpl>(*this, model->second, chosen);
    control->CreateWindowFor(window_);
    ControlImpl& placed = *control;
    Place(std::move(control));
    const size_t refused = RefusedStrings();
    placed.Send(VBM_CREATED, 0, 0);
    if (task_.options.mode == Mode::Run) {
      placed.LoadDefaults();
      if ((placed.Model().model->flags & MODEL_fLoadMsg) != 0) placed.Send(VBM_LOADED, 0, 0);
    }
    // A control whose strings could not all be made would hold empty texts
    // where its creation gave others: it is not placed.
    if (StringsRefusedSince(refused)) {
      const std::string what = Shortened(placed.Name());
      RemoveControl(placed.Name());
      throw Error(ErrorKind::LimitReached,
                  Shortened(name_) + ": " + what + " cannot be placed: " + StringLimitReason());
    }
    return &placed;
  });
}

void FormImpl::RemoveControl(const std::string& name) {
  ControlImpl* found = FindImpl(name);
  if (found == nullptr) return;
  std::unique_ptr<ControlImpl> control = Take(found);
  if (ControlIsRunning(control.get())) {
    // Its procedure is still on the stack: it goes when that returns.
    control->removed = true;
    Bury(std::move(control));
  }
}

Control* FormImpl::Find(const std::string& name) {
  return FindImpl(name);
}

std::vector<Control*> FormImpl::Controls() {
  std::vector<Control*> list;
  for (const auto& control : controls_) list.push_back(control.get());
  return list;
}

void FormImpl::Loaded() {
  ApplicationCall(task_, [&] {
    const auto held = [&](const Control* control) {
      for (const auto& own : controls_) {
        if (own.get() == control) return true;
      }
      return false;
    };
    for (Control* control : Controls()) {
      if (!held(control)) continue;  // removed by a handler meanwhile
      auto& own = static_cast<ControlImpl&>(*control);
      if ((own.Model().model->flags & MODEL_fLoadMsg) != 0) own.Send(VBM_LOADED, 0, 0);
    }
  });
}

void FormImpl::SetSavedProperty(Control& control, const std::string& name, const Value& value) {
  ControlImpl& own = Own(control);
  ApplicationCall(own.OwnerTask(), [&] { own.SetProperty(own.SlotOf(name), value, false); });
}

Value FormImpl::GetSavedProperty(const Control& control, const std::string& name) const {
  const ControlImpl& own = Own(const_cast<Control&>(control));
  return own.GetProperty(own.SlotOf(name), false);
}

}  // namespace dizez::vbhost

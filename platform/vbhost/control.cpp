// A placed control: its zero-filled record, handle and window, the messages
// the host sends to the model's control procedure, its event handlers, and
// what happens to its strings and window when it goes.
#include <algorithm>
#include <cstring>

#include "vbhost/desktop.h"
#include "vbhost/internal.h"

namespace dizez::vbhost {

// Keeps one control instance alive from its registration to its disposal. The constructor builds
// the record before RegisterControl hands out the handle, and CreateWindowFor adds the window in a
// later step. Messages reach the model's procedure through Send, while handlers wait in a table
// that OnEvent fills and HandlerFor reads. Dispose ends it all, whether called directly or by the
// destructor.
ControlImpl::ControlImpl(FormImpl& form, std::shared_ptr<const ModelInfo> model, std::string name)
    : form_(form),
      model_(std::move(model)),
      name_(std::move(name)),
      handlers_(model_->events.size()) {
  recordSize_ = model_->model->recordSize;
  // Value-initialised: the record starts zero-filled.
  record_ = std::make_unique<uint8_t[]>(std::max<size_t>(recordSize_, 1));
  hctl_ = RegisterControl(this);
}

ControlImpl::~ControlImpl() {
  Dispose();
}

Form& ControlImpl::Parent() {
  return form_;
}

void ControlImpl::CreateWindowFor(HWND parent) {
  window_ = CreateWindow(kControlWindowClass, name_.c_str(), model_->model->windowStyle, 0, 0, 0, 0,
                         parent, 0, WindowClassInstance(), nullptr);
  if (window_ == 0) {
    window_ = desktop::WindowWithoutDisplay(kControlWindowClass, name_.c_str(),
                                            model_->model->windowStyle, WindowClassInstance());
  }
  if (window_ == 0) {
    throw Error(ErrorKind::CreateFailed, "cannot make the window of control " + Shortened(name_));
  }
  MapWindow(window_, this);
}

// The new block is allocated while the old one still exists, so the address is sure to change.
// Pointers into the record taken earlier dangle afterwards; hctl_ stays the same.
void ControlImpl::Relocate() {
  auto fresh = std::make_unique<uint8_t[]>(std::max<size_t>(recordSize_, 1));
  std::memcpy(fresh.get(), record_.get(), std::max<size_t>(recordSize_, 1));
  record_ = std::move(fresh);  // the old allocation is freed here
}

LRESULT ControlImpl::Send(USHORT message, USHORT wParam, LPARAM lParam) {
  ContextScope scope(&OwnerTask(), this);
  return model_->model->controlProc(hctl_, window_, message, wParam, lParam);
}

intptr_t ControlImpl::SendMessage(uint16_t message, uint16_t wParam, intptr_t lParam) {
  return ApplicationCall(OwnerTask(), [&] { return Send(message, wParam, lParam); });
}

std::vector<EventInfo> ControlImpl::Events() const {
  std::vector<EventInfo> events;
  for (size_t index = 0; index < model_->events.size(); ++index) {
    const EventSlot& slot = model_->events[index];
    EventInfo info{static_cast<int>(index), slot.name, {}};
    for (size_t i = 0; i < slot.types.size(); ++i) {
      info.parameters.push_back({slot.params[i], slot.types[i] == ET_SD});
    }
    events.push_back(std::move(info));
  }
  return events;
}

void ControlImpl::OnEvent(const std::string& eventName, EventHandler handler) {
  const EventSlot* event = model_->FindEvent(eventName);
  if (event == nullptr) {
    throw Error(ErrorKind::UnknownProperty,
                Shortened(name_) + " has no event " + Shortened(eventName));
  }
  // Both OnEvent and HandlerFor go through handlerIndex, so the slot need not equal the event's
  // position. Replacing the shared pointer leaves a handler that is running alive for as long as
  // its caller holds a copy.
  auto& kept = handlers_[event->handlerIndex];
  if (handler) {
    kept = std::make_shared<const EventHandler>(std::move(handler));
  } else {
    kept.reset();
  }
}

std::shared_ptr<const EventHandler> ControlImpl::HandlerFor(size_t event) const {
  return handlers_[model_->events[event].handlerIndex];
}

// The record owns the strings its string properties hold; they go with it.
void ControlImpl::Dispose() {
  if (disposed_) return;
  // Set before the teardown, so a second call, even one made during it, returns at once.
  disposed_ = true;
  for (const PropertySlot& slot : model_->properties) {
    if (slot.standard != 0 || slot.dataType != DT_HSZ) continue;
    const auto string = static_cast<HSZ>(LoadField(record_.get(), slot.prop->offset, DT_HSZ));
    if (string != 0) ReleaseHsz(string, ("removing " + Qualified(slot)).c_str());
  }
  // Unmapped before DestroyWindow, whose messages would otherwise still find this control by its
  // window. IsWindow covers a window already destroyed, for instance along with its parent.
  UnmapWindow(window_);
  if (window_ != 0 && IsWindow(window_)) DestroyWindow(window_);
  window_ = 0;
  // The handle goes last, so it stays registered while the strings and window are released.
  UnregisterControl(hctl_);
}

}  // namespace dizez::vbhost

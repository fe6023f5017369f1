// Host tasks: the running application as a desktop module, the libraries a
// task uses (VBINITCC on use, VBTERMCC at its end), the models they register,
// and the stack of running contexts through which a control asks the host
// for its mode and application instance, nested calls included.
#include "vbhost/desktop.h"
#include "vbhost/internal.h"
#include "win/ui.h"

namespace dizez::vbhost {
namespace {

constexpr int kRuntimeFlagDesign = 0;
constexpr int kRuntimeFlagRun = 1;

std::vector<Task*>& LiveTasks() {
  static auto* tasks = new std::vector<Task*>();
  return *tasks;
}

}  // namespace

constinit ContextScope* ContextScope::innermost_ = nullptr;

Task* CurrentTask() {
  if (const ContextScope* context = ContextScope::Innermost()) return context->OwnerTask();
  return LiveTasks().empty() ? nullptr : LiveTasks().back();
}

ControlImpl* CurrentControl() {
  for (const ContextScope* context = ContextScope::Innermost(); context != nullptr;
       context = context->Outer()) {
    if (context->RunningControl() != nullptr) return context->RunningControl();
  }
  return nullptr;
}

bool ControlIsRunning(const ControlImpl* control) {
  return control->running > 0;
}

void BeginApplicationCall(Task& task) {
  // Each call of the application gives each of its warnings once.
  if (task.applicationDepth++ == 0) {
    win::diag::NewWarningScope();
    task.refusedAtStart = RefusedStrings();
  }
}

// A string refused during the call and not reported by a property set or
// placement (which name what they were doing) fails the outermost call.
void EndApplicationCall(Task& task, bool unwinding) {
  if (--task.applicationDepth > 0) return;
  const bool refused = StringsRefusedSince(task.refusedAtStart);
  if (!task.handlerFailure) {
    if (refused && !unwinding) throw Error(ErrorKind::LimitReached, StringLimitReason());
    return;
  }
  const std::string what = std::move(*task.handlerFailure);
  task.handlerFailure.reset();
  // An error already on its way out wins over the handler's.
  if (!unwinding) throw Error(ErrorKind::HandlerFailed, what);
}

void KeepHandlerFailure(Task& task, const std::string& what) {
  if (!task.handlerFailure) task.handlerFailure = what;
}

}  // namespace dizez::vbhost

namespace dizez {

using namespace vbhost;

const ModelInfo* Host::Impl::FindModel(const std::string& className) const {
  const auto found = models.find(NameKey(className));
  return found != models.end() ? found->second.get() : nullptr;
}

Host::Host(HostOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->options = std::move(options);
  if (impl_->options.applicationPath.empty()) {
    impl_->options.applicationPath = desktop::ProgramPath();
  }
  impl_->instance = desktop::ApplicationModule(impl_->options.applicationPath);
  if (impl_->instance == 0) {
    throw Error(ErrorKind::LoadFailed,
                "cannot register the application " + impl_->options.applicationPath);
  }
  LiveTasks().push_back(impl_.get());
  if (impl_->options.checkRecordPointers) CountCheckingTask(+1);
  if (impl_->options.durableLogs) CountDurableTask(+1);
}

Host::~Host() {
  impl_->forms.clear();
  for (auto it = impl_->libraries.rbegin(); it != impl_->libraries.rend(); ++it) {
    ContextScope scope(impl_.get(), nullptr);
    (*it)->Entries().terminate();
  }
  impl_->models.clear();
  impl_->libraries.clear();
  auto& tasks = LiveTasks();
  for (auto it = tasks.begin(); it != tasks.end(); ++it) {
    if (*it == impl_.get()) {
      tasks.erase(it);
      break;
    }
  }
  if (impl_->options.checkRecordPointers) CountCheckingTask(-1);
  if (impl_->options.durableLogs) CountDurableTask(-1);
}

void Host::Use(std::shared_ptr<Library> library) {
  auto own = std::dynamic_pointer_cast<LibraryImpl>(std::move(library));
  if (!own) throw Error(ErrorKind::LoadFailed, "not a library loaded by this host");
  for (const auto& used : impl_->libraries) {
    if (used == own) return;
  }
  const int runtime = impl_->options.mode == Mode::Run ? kRuntimeFlagRun : kRuntimeFlagDesign;
  int accepted = 0;
  {
    ContextScope scope(impl_.get(), nullptr);
    accepted = own->Entries().initialise(impl_->options.version, runtime);
  }
  if (accepted == 0) {
    for (auto it = impl_->models.begin(); it != impl_->models.end();) {
      const bool ownModel = AsDesktopHandle(it->second->library) == own->Instance();
      it = ownModel ? impl_->models.erase(it) : std::next(it);
    }
    throw Error(ErrorKind::Refused,
                "library " + own->ModuleName() + " refused the host task (VBINITCC returned 0)");
  }
  impl_->libraries.push_back(std::move(own));
}

Mode Host::GetMode() const {
  return impl_->options.mode;
}

void Host::SetMode(Mode mode) {
  impl_->options.mode = mode;
}

DesktopHandle Host::ApplicationInstance() const {
  return AsDesktopHandle(impl_->instance);
}

Form& Host::CreateForm(const std::string& name) {
  if (FindForm(name) != nullptr) {
    throw Error(ErrorKind::NameInUse, "a form named " + Shortened(name) + " already exists");
  }
  impl_->forms.push_back(std::make_unique<FormImpl>(*impl_, name));
  return *impl_->forms.back();
}

Form* Host::FindForm(const std::string& name) {
  const std::string key = NameKey(name);
  for (const auto& form : impl_->forms) {
    if (NameKey(form->Name()) == key) return form.get();
  }
  return nullptr;
}

}  // namespace dizez

using namespace dizez::vbhost;

extern "C" {

USHORT VBGetMode() {
  const Task* task = CurrentTask();
  return task != nullptr && task->options.mode == dizez::Mode::Design ? MODE_DESIGN : MODE_RUN;
}

HINSTANCE VBGetHInstance() {
  const Task* task = CurrentTask();
  return task != nullptr ? task->instance : 0;
}

// VBRegisterModel: registers the model by class name for the task that is
// initialising the library. A model the host cannot use is refused (0).
BOOL VBRegisterModel(HINSTANCE library, const MODEL* model) {
  Task* task = CurrentTask();
  if (task == nullptr) {
    RecordFault("VBRegisterModel: no host task is running");
    return 0;
  }
  std::string why;
  auto info = ReadModel(library, model, &why);
  if (!info) {
    RecordFault("VBRegisterModel: " + why);
    return 0;
  }
  const std::string key = NameKey(info->className);
  task->models[key] = std::make_shared<const ModelInfo>(std::move(*info));
  return 1;
}

}  // extern "C"

// The design-time window's view of a form on the host: its controls, the
// property list of each, their pop-ups, their toolbox images, and saving the
// form file.
#pragma once

#include <string>

#include "dizez/host.h"
#include "win/window_face.h"

namespace dizez::tool {

class FormDesignSession : public win::ui::DesignSession {
 public:
  // fileName: the form file saved to ("" asks for one).
  FormDesignSession(Form& form, std::string fileName);

  std::string Title() const override;
  std::vector<win::ui::DesignControl> Controls() const override;
  std::vector<win::ui::DesignProperty> Properties(const std::string& control) const override;
  std::string SetProperty(const std::string& control, const std::string& name,
                          const std::string& value) override;
  std::string OpenPopup(const std::string& control, const std::string& name) override;
  std::string Save(const std::string& fileName) override;
  std::string FileName() const override { return fileName_; }
  const win::Resource* ToolboxBitmap(const std::string& control, int offset) const override;

 private:
  Control* Find(const std::string& name) const;

  Form& form_;
  std::string fileName_;
};

}  // namespace dizez::tool

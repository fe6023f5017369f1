// The design-time window's view of a form on the host: its controls, the
// property list of each, their pop-ups, their toolbox images, placing,
// moving and removing controls, and saving the form file over the one read.
#pragma once

#include <string>

#include "dizez/host.h"
#include "form_host.h"
#include "win/window_face.h"

namespace dizez::tool {

class FormDesignSession : public win::ui::DesignSession {
 public:
  // fileName: the form file saved to ("" asks for one); source: what the
  // form was read from (controls it does not know are taken as placed).
  FormDesignSession(Form& form, std::string fileName, FormSource source = {});

  std::string Title() const override;
  bool Modified() const override;
  std::vector<win::ui::DesignControl> Controls() const override;
  std::string AddControl(int left, int top, std::string* name) override;
  std::string RemoveControl(const std::string& control) override;
  std::string MoveControl(const std::string& control, int left, int top) override;
  std::string ToolboxClass() const override;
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
  FormSource source_;
  std::string toolboxClass_;
  Control::ToolboxImage toolbox_{};
};

}  // namespace dizez::tool

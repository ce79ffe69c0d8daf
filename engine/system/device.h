// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device services. Headless, alerts and URLs are logged (and remembered for the dump).
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  // "web" in a browser, where the model is "web" and the browser's platform family.
  std::string platformName() const;
  bool isSimulator() const { return false; }  // the desktop build is a device
  // Generated once and kept in the documents folder ("device.id"); in memory when unsaveable.
  std::string deviceId();
  std::string model() const;
  int pixelWidth() const;
  int pixelHeight() const;
  void setKeepScreenAwake(bool on);
  void setStatusBarHidden(bool /*hidden*/) {}  // no status bar on the desktop

  // A message box. onButton gets the 1-based index of the chosen button; headless it is
  // logged and answered with 1 on the next tick.
  void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons = {"OK"},
                 std::function<void(int)> onButton = {});
  bool openURL(const std::string& url);
  void requestExit();

  const std::string& lastAlert() const { return lastAlert_; }
  const std::string& lastURL() const { return lastURL_; }
  void clear() {
    lastAlert_.clear();
    lastURL_.clear();
    id_.clear();
  }

 private:
  std::string id_, lastAlert_, lastURL_;
};

}  // namespace engine

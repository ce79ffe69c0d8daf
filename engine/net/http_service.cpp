// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "engine/core/runtime.h"
#include "engine/net/http.h"

namespace engine {

namespace {

class HttpSystem : public System {
 public:
  HttpSystem() {
    // While a request is in flight the headless clock keeps to real time.
    client.onBegin = [] { rt().ioBegin(); };
    client.onEnd = [] { rt().ioEnd(); };
  }
  ~HttpSystem() override {
    // At exit the runtime may already be gone.
    client.onBegin = nullptr;
    client.onEnd = nullptr;
  }
  void beforeTick() override { client.poll(); }
  void shutdown() override {
    client.cancelAll();
    down = true;
  }
  HttpClient client;
  bool down = false;
};

std::shared_ptr<HttpSystem>& instance() {
  static std::shared_ptr<HttpSystem> s;
  return s;
}

}  // namespace

HttpClient& http() {
  auto& s = instance();
  if (!s || s->down) {
    s = std::make_shared<HttpSystem>();
    rt().addSystem(s);
  }
  return s->client;
}

}  // namespace engine

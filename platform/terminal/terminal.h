// The real terminal, described by terminfo: display memory shown as UTF-8
// in 16 colours, keys decoded into the program's key strings.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace platform {

class TerminalBackend : public Backend {
 public:
  // nullptr and a one-line reason when standard input or output is not a
  // terminal, or the terminal cannot be used.
  static std::unique_ptr<TerminalBackend> Open(std::string& error);
  ~TerminalBackend() override;

  void present(const DisplayMemory& memory, const Console& cursor) override;
  void read_keys(std::deque<Key>& out, int timeout_ms) override;
  void beep() override;
  void pace(std::chrono::microseconds delay) override;

  // Gives the terminal back as it was and writes `utf8` on the normal
  // screen. Safe to call more than once.
  void close(std::string_view utf8 = {});

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

 private:
  // Only Open makes one, since only Open can tell whether there is a
  // terminal to use.
  class Passkey {
    Passkey() = default;
    friend class TerminalBackend;
  };

 public:
  explicit TerminalBackend(Passkey);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform

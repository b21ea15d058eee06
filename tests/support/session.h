// Runs the program, or a piece of it, on the headless backend and reads
// what it left in display memory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keys.h"

namespace testing_support {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;

inline const Key kEnter = PlainKey(platform::kEnter);
inline const Key kEsc = PlainKey(platform::kEsc);
inline const Key kBackspace = PlainKey(platform::kBackspace);
inline const Key kUp = ExtendedKey(platform::scan::kUp);
inline const Key kDown = ExtendedKey(platform::scan::kDown);
inline const Key kLeft = ExtendedKey(platform::scan::kLeft);
inline const Key kRight = ExtendedKey(platform::scan::kRight);
inline const Key kPgUp = ExtendedKey(platform::scan::kPgUp);
inline const Key kPgDn = ExtendedKey(platform::scan::kPgDn);
inline const Key kHome = ExtendedKey(platform::scan::kHome);
inline const Key kEnd = ExtendedKey(platform::scan::kEnd);
inline const Key kF1 = ExtendedKey(platform::scan::kF1);
inline const Key kF2 = ExtendedKey(platform::scan::kF2);
inline const Key kF5 = ExtendedKey(platform::scan::kF5);
inline const Key kF10 = ExtendedKey(platform::scan::kF10);

// How a scripted run ended.
struct Outcome {
  bool script_ended = false;  // the program waited for a key the script did not have
  std::optional<int> exit_code;  // the program ended through its exit
};

// Every program-wide variable back to its value at program start.
void ResetProgram();

class Session {
 public:
  // Every program-wide variable is reset and this session's backend set.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The script the program reads: this session's own, or the one a
  // derived session drives instead.
  platform::HeadlessBackend& keys() { return *driven_; }
  // Types a UTF-8 text as CP866 keys, one key a character.
  void type_text(const std::string& utf8);
  void type(const Key& key) { driven_->type(key); }
  void type(const std::vector<Key>& keys) { driven_->type(keys); }

  // Runs `body` until it returns, the script runs dry or the program exits.
  Outcome run(const std::function<void()>& body);
  // StartUp and the main loop.
  Outcome run_program();
  // StartUp only (window stack, load factors, F5 and F10 bound).
  void start_up();

 protected:
  // Makes `backend` the program's and the one keys() and type() reach, so
  // that a session with a backend of its own cannot type into one the
  // program no longer reads.
  void drive(platform::HeadlessBackend& backend);

 private:
  platform::HeadlessBackend backend_;
  platform::HeadlessBackend* driven_ = &backend_;
};

// Display memory as text (UTF-8) and attributes.
std::string RowText(int row);  // 80 columns
std::string Text(int row, int col, int length);  // UTF-8
uint8_t Attr(int row, int col);
uint8_t Char(int row, int col);
// Every cell of rows 1..rows, for before/after comparisons.
std::vector<uint16_t> Snapshot(int rows = 25);

}  // namespace testing_support

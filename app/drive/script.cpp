#include "app/drive/script.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

#include "platform/api.h"

namespace {

// A run of white space parts two words and quotes mean nothing, so a file name with a space in it
// counts as two arguments.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ToInt(const std::string& text, long long low, long long high, long long& value) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  // The number must fill the whole word: "12px" stops before end and fails, as do "+5" and an
  // empty word. On a range failure value has already been changed, so use it only after true.
  return ec == std::errc() && p == end && value >= low && value <= high;
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseKey(const std::string& word, int& key) {
  long long v = 0;
  // A number outside the range falls through to the names, and "300" fails there as well.
  if (ToInt(word, 1, 255, v)) {
    key = static_cast<int>(v);
    return true;
  }
  key = KeyCodeByName(word);
  return key > 0;
}

bool ParseButton(const std::string& word, int& button) {
  const std::string w = Lower(word);
  if (w == "left")
    button = 0;
  else if (w == "right")
    button = 1;
  else
    return false;
  return true;
}

}  // namespace

int KeyCodeByName(const std::string& name) {
  using namespace plat;
  const std::string n = Lower(name);
  struct Named {
    const char* name;
    int code;
  };
  static const Named table[] = {
      {"backspace", VK_BACK}, {"tab", VK_TAB},         {"enter", VK_RETURN}, {"return", VK_RETURN},
      {"shift", VK_SHIFT},    {"control", VK_CONTROL}, {"ctrl", VK_CONTROL}, {"alt", VK_MENU},
      {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},      {"space", VK_SPACE},  {"pageup", VK_PRIOR},
      {"pagedown", VK_NEXT},  {"end", VK_END},         {"home", VK_HOME},    {"left", VK_LEFT},
      {"up", VK_UP},          {"right", VK_RIGHT},     {"down", VK_DOWN},    {"delete", VK_DELETE},
  };
  for (const Named& k : table)
    if (n == k.name) return k.code;
  // Letters by name; digits are numbers (key codes), so "7" is code 7.
  if (n.size() == 1 && std::isalpha(static_cast<unsigned char>(n[0])))
    return std::toupper(static_cast<unsigned char>(n[0]));
  if (n.size() >= 2 && n[0] == 'f') {
    long long f = 0;
    if (ToInt(n.substr(1), 1, 12, f)) return VK_F1 + static_cast<int>(f) - 1;
  }
  return -1;
}

bool ParseDriveLine(const std::string& line, TDriveCommand& command, std::string& error) {
  // Clears what the last line left in command. Op is set only once the arguments have passed, so
  // after false it is still Skip; other fields may have changed.
  command = TDriveCommand();
  const std::vector<std::string> w = Words(line);
  // Only a '#' at the start makes a comment: "key 65 # note" has three arguments and is refused.
  if (w.empty() || w[0][0] == '#') return true;  // Skip
  const std::string& op = w[0];
  const std::size_t args = w.size() - 1;
  long long a = 0, b = 0;
  auto point = [&](TDriveOp o, bool buttonAllowed) {
    // args leaves out the command word. "press 10 20" has 2 and keeps Button at 0, left; a third
    // is accepted only where a button may be named.
    if (args < 2 || args > (buttonAllowed ? 3u : 2u)) {
      error = op + " needs X Y" + (buttonAllowed ? " [left|right]" : "");
      return false;
    }
    // Negative values are allowed, so a script can point left of or above the window.
    if (!ToInt(w[1], -65536, 65535, a) || !ToInt(w[2], -65536, 65535, b)) {
      error = op + ": coordinates must be whole numbers";
      return false;
    }
    if (args == 3 && !ParseButton(w[3], command.Button)) {
      error = op + ": the button is left or right";
      return false;
    }
    command.Op = o;
    command.X = static_cast<int>(a);
    command.Y = static_cast<int>(b);
    return true;
  };
  auto key = [&](TDriveOp o) {
    if (args != 1 || !ParseKey(w[1], command.Key)) {
      error = op + " needs one key: a virtual-key code 1-255 or a key name";
      return false;
    }
    command.Op = o;
    return true;
  };
  auto file = [&](TDriveOp o) {
    if (args != 1) {
      error = op + " needs one file name";
      return false;
    }
    command.Op = o;
    command.File = w[1];
    return true;
  };
  // Command words are compared as written: "Key" is unknown, though key and button names may be in
  // either case.
  if (op == "screen") {
    if (args != 2 || !ToInt(w[1], 1, MaxDriveScreenSide, a) ||
        !ToInt(w[2], 1, MaxDriveScreenSide, b)) {
      error = "screen needs W H, each 1 to " + std::to_string(MaxDriveScreenSide);
      return false;
    }
    command.Op = TDriveOp::Screen;
    command.X = static_cast<int>(a);
    command.Y = static_cast<int>(b);
    return true;
  }
  if (op == "key") return key(TDriveOp::Key);
  if (op == "keydown") return key(TDriveOp::KeyDown);
  if (op == "keyup") return key(TDriveOp::KeyUp);
  if (op == "move") return point(TDriveOp::Move, false);
  if (op == "press") return point(TDriveOp::Press, true);
  if (op == "release") return point(TDriveOp::Release, true);
  if (op == "click") return point(TDriveOp::Click, false);
  if (op == "dblclick") return point(TDriveOp::DblClick, false);
  if (op == "wait") {
    if (args != 1 || !ToInt(w[1], 0, MaxDriveWaitMs, a)) {
      error = "wait needs milliseconds, 0 to " + std::to_string(MaxDriveWaitMs);
      return false;
    }
    command.Op = TDriveOp::Wait;
    // The cast loses nothing: the largest wait is 24 x 60 x 60 x 1000 = 86400000, which fits in 32
    // bits.
    command.Ms = static_cast<std::uint32_t>(a);
    return true;
  }
  if (op == "shot") return file(TDriveOp::Shot);
  if (op == "shot-message") return file(TDriveOp::ShotMessage);
  if (op == "state") {
    if (args != 0) {
      error = "state takes nothing";
      return false;
    }
    command.Op = TDriveOp::State;
    return true;
  }
  error = "unknown command " + op;
  return false;
}

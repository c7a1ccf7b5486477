#pragma once
// The dialogs that edit the system's settings and the scene, and the length
// dialog of the edit commands. Each open reads the current values, runs the
// dialog and, on OK, writes the rows back and applies them; a cancelled
// dialog changes nothing. Every open returns true when the user confirmed.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "dialog/dialog_template.h"

namespace Edit {
class Scene;
}

namespace Dialog {

class DialogItemInteger;
class DialogItemNumber;

// The frame rate shown for a rate and scale: the system settings' "FrameRate"
// entry of the pair, else rate ÷ scale (0 for a scale of 0).
double frameRateToValue(std::int32_t rate, std::int32_t scale);
// The rate and scale of a shown value: the first entry whose key equals it,
// else the value in millionths reduced by tens. None for a value that gives
// no positive rate, since a rate of 0 divides by zero in every conversion.
std::optional<std::pair<std::int32_t, std::int32_t>> valueToFrameRate(double value);

class GeneralSettingDialog : public DialogTemplate {
 public:
  GeneralSettingDialog() : DialogTemplate(L"共通操作の設定") {}
  bool open();
};

class OutputFileSettingDialog : public DialogTemplate {
 public:
  OutputFileSettingDialog() : DialogTemplate(L"ファイル出力の設定") {}
  bool open();
};

class CacheSizeDialog : public DialogTemplate {
 public:
  CacheSizeDialog() : DialogTemplate(L"キャッシュサイズの設定") {}
  bool open();
};

class LogSettingDialog : public DialogTemplate {
 public:
  LogSettingDialog() : DialogTemplate(L"ログの設定") {}
  bool open();
};

class LanguageDialog : public DialogTemplate {
 public:
  LanguageDialog() : DialogTemplate(L"言語の設定") {}
  bool open();
};

// The XY grid of the current scene.
class GridDialog : public DialogTemplate {
 public:
  GridDialog() : DialogTemplate(L"グリッド(XY軸)の設定") {}
  bool open();
};

// Scene and project values; an absent part adds no row and is not written.
class SceneDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  bool open(std::wstring* name, std::int32_t* width, std::int32_t* height, std::int32_t* rate, std::int32_t* scale,
            std::int32_t* audioRate);
};

// A length in seconds or frames, each field following the other through
// the scene's rate.
class FrameLengthDialog : public DialogTemplate {
 public:
  FrameLengthDialog(const wchar_t* dialogTitle, std::int32_t rate, std::int32_t scale)
      : DialogTemplate(dialogTitle), rate_(rate), scale_(scale) {}
  // Seconds start at 0, frames at the given count; none on cancel.
  std::optional<std::int32_t> open(std::int32_t frames);
  bool procMessage(HDIALOG dialog, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam,
                   Platform::Ui::LPARAM lParam) override;

 private:
  std::int32_t rate_, scale_;
  DialogItemNumber* seconds_ = nullptr;
  DialogItemInteger* frames_ = nullptr;
  std::wstring lastFrames_, lastSeconds_;
};

// The AVI saver's formats, over the owner (its settings strip).
class AviFileSaveDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  bool open(Platform::Ui::HWND owner, std::wstring& videoType, std::wstring& audioType);
};

}  // namespace Dialog

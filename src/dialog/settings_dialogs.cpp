#include "dialog/settings_dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

#include "cache/cache_service.h"
#include "dialog/dialog_items.h"
#include "dialog/message_box.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "media/direct3d_service.h"
#include "media/yuv_format.h"
#include "plugin/input_service.h"
#include "render/render_service.h"
#include "system/logger.h"
#include "system/memory_budget.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Dialog {

namespace Ui = Platform::Ui;

namespace {

struct RateEntry {
  double shown;
  std::int32_t rate, scale;
};

std::optional<std::int32_t> parsePositive(const std::wstring& text) {
  wchar_t* end = nullptr;
  const long value = std::wcstol(text.c_str(), &end, 10);
  if (end == text.c_str() || value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The "FrameRate" entries in file order; those that do not read, or read a
// rate or scale of 0, are left out.
std::vector<RateEntry> rateEntries() {
  std::vector<RateEntry> entries;
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) return entries;
  for (const auto& [key, value] : settings->systemConf.getSection("FrameRate")) {
    const std::wstring text = value.toString();
    const std::size_t slash = text.find(L'/');
    const auto rate = parsePositive(text.substr(0, slash));
    const auto scale = slash == std::wstring::npos ? std::optional<std::int32_t>(1) : parsePositive(text.substr(slash + 1));
    char* end = nullptr;
    const double shown = std::strtod(key.c_str(), &end);
    if (!rate || !scale || end == key.c_str()) continue;
    entries.push_back({shown, *rate, *scale});
  }
  return entries;
}

std::int32_t physicalMemory() {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->physicalMemory : 16384;
}

std::int32_t megabytesOf(std::uint64_t bytes) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(bytes >> 20, INT_MAX));
}

void addLogLevels(DialogItemListBox* row) {
  for (const wchar_t* level : {L"NONE", L"VERBOSE", L"INFO", L"WARN", L"ERROR"}) row->addItem(level);
}

}  // namespace

double frameRateToValue(std::int32_t rate, std::int32_t scale) {
  for (const RateEntry& entry : rateEntries())
    if (entry.rate == rate && entry.scale == scale) return entry.shown;
  return scale != 0 ? static_cast<double>(rate) / scale : 0.0;
}

std::optional<std::pair<std::int32_t, std::int32_t>> valueToFrameRate(double value) {
  for (const RateEntry& entry : rateEntries())
    if (entry.shown == value) return std::pair{entry.rate, entry.scale};
  const double millionths = std::round(value * 1000000.0);
  if (!(millionths >= 1.0) || millionths > INT_MAX) return std::nullopt;
  auto rate = static_cast<std::int32_t>(millionths);
  std::int32_t scale = 1000000;
  while (scale > 1 && rate % 10 == 0) {
    rate /= 10;
    scale /= 10;
  }
  return std::pair{rate, scale};
}

bool GeneralSettingDialog::open() {
  Edit::EditService* edit = Edit::EditService::Get();
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (edit == nullptr || settings == nullptr) return false;
  DialogItemListBox* range = addListBox(L"フレーム移動時の範囲選択", edit->moveFrameSelectRangeMode);
  range->addItem(L"しない");
  range->addItem(L"Shiftキーを押しながらフレーム移動した時");
  DialogItemListBox* enter = addListBox(L"ダイアログをEnterキーで決定", settings->enableEnterSubmit);
  enter->addItem(L"決定ボタンが無い時のみ");
  enter->addItem(L"する");
  std::wstring* moves[] = {&edit->customMoveFrameA, &edit->customMoveFrameB, &edit->customMoveFrameC,
                           &edit->customMoveFrameD};
  const wchar_t* labels[] = {L"カスタムフレーム移動A", L"カスタムフレーム移動B", L"カスタムフレーム移動C",
                             L"カスタムフレーム移動D"};
  DialogItemMoveFrameText* rows[4];
  for (int i = 0; i < 4; ++i) rows[i] = addMoveFrameText(labels[i], *moves[i]);
  addStatic(L"移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
  if (!create(0)) return false;
  edit->moveFrameSelectRangeMode = range->selectedIndex;
  settings->enableEnterSubmit = enter->selectedIndex;
  for (int i = 0; i < 4; ++i) *moves[i] = rows[i]->value;
  return true;
}

bool OutputFileSettingDialog::open() {
  Edit::EditService* edit = Edit::EditService::Get();
  Media::Direct3DService* d3d = Media::Direct3DService::Get();
  if (edit == nullptr || d3d == nullptr) return false;
  DialogItemFile* sound = nullptr;
  const int browse = addExtraButton(nullptr, [&sound] {
    std::wstring path = sound->value;
    if (!showOpenFileDialog(path, std::wstring(L"WavFile (*.wav)\0*.wav\0\0", 25))) return;
    sound->value = path;
    sound->update();
  });
  sound = add(std::make_unique<DialogItemFile>(L"ファイル出力完了時のサウンド", edit->outputCompleteSoundFile,
                                               L"ファイル", browse));
  addMargin(2);
  DialogItemListBox* space =
      addListBox(L"YUV色空間", Media::YUVformat::findColorTableNumber(d3d->outputYUVColorSpace));
  space->addItem(L"自動");
  for (const auto& entry : Media::YUVformat::rgbToYuv().entries) space->addItem(entry.name);
  DialogItemListBox* range = addListBox(L"YUVレンジ", d3d->outputYUVColorRange);
  range->addItem(L"Limited");
  range->addItem(L"Full");
  addStatic(L"ファイル出力時にYUVが利用される場合の設定です");
  if (!create(0)) return false;
  edit->outputCompleteSoundFile = sound->value;
  const auto index = static_cast<std::size_t>(space->selectedIndex);
  d3d->outputYUVColorSpace = index == 0 || index >= space->choices.size() ? L"" : space->choices[index];
  d3d->outputYUVColorRange = range->selectedIndex;
  return true;
}

bool CacheSizeDialog::open() {
  Cache::CacheService* caches = Cache::CacheService::Get();
  Plugin::InputService* input = Plugin::InputService::Get();
  Render::RenderService* render = Render::RenderService::Get();
  if (caches == nullptr || input == nullptr) return false;
  const std::int32_t memory = physicalMemory();
  DialogItemInteger* image = addInteger(L"画像キャッシュサイズ [MB]", caches->imageCache.getCacheSize(), 100, memory);
  DialogItemInteger* audio = addInteger(L"音声キャッシュサイズ [MB]", caches->audioCache.getCacheSize(), 10, memory);
  DialogItemInteger* wave =
      addInteger(L"音声波形キャッシュサイズ [MB]", caches->waveformCache.getCacheSize(), 10, memory);
  DialogItemInteger* model =
      addInteger(L"モデルデータキャッシュサイズ [MB]", caches->modelCache.getCacheSize(), 10, memory);
  const Setting::SettingService* settings = Setting::SettingService::Get();
  DialogItemInteger* vram = addInteger(L"VRAMデータキャッシュサイズ [MB]", caches->vramCache.getCacheSize(), 0,
                                       settings != nullptr ? settings->videoMemory : 65536);
  DialogItemInteger* handles = addInteger(L"ファイルハンドルキャッシュ数", input->fileHandleMax, 5, 200);
  // The player keeps its buffering time; without it there is nothing to set.
  DialogItemInteger* buffer =
      render != nullptr ? addInteger(L"プレビュー再生のバッファリング時間 [ms]", render->moviePlayer.bufferTime, 100, 30000)
                        : nullptr;
  // The budget as it stands. 0 or less, or the default left as it is,
  // leaves it unset, so that it follows the machine's memory; the setting
  // service takes a value below its least as the least, as it does from
  // the file.
  const std::int32_t budgetNow = megabytesOf(System::MemoryBudget::getLimit());
  const std::int32_t budgetDefault = megabytesOf(System::MemoryBudget::getDefaultLimit());
  DialogItemInteger* budget = settings != nullptr ? addInteger(System::MemoryBudget::kSettingRow, budgetNow, 0,
                                                               std::max({memory, budgetDefault, budgetNow}))
                                                  : nullptr;
  if (budget != nullptr) budget->belowIsMinimum = true;
  // Leaves the dialog with nothing changed, as Esc does.
  addExtraButton(L"キャンセル", [this] { Ui::endDialog(window, 0); });
  if (!create(0)) return false;
  // The budget first: the caches that hold its shares keep within it.
  if (budget != nullptr) Setting::SettingService::Get()->setMemoryLimit(budget->value == budgetDefault ? 0 : budget->value);
  caches->imageCache.setCacheSize(image->value);
  caches->audioCache.setCacheSize(audio->value);
  caches->waveformCache.setCacheSize(wave->value);
  caches->modelCache.setCacheSize(model->value);
  caches->vramCache.setCacheSize(vram->value);
  input->setFileHandleMax(handles->value);
  if (buffer != nullptr) render->moviePlayer.bufferTime = buffer->value;
  return true;
}

bool LogSettingDialog::open() {
  System::Logger* logger = System::Logger::Get();
  if (logger == nullptr) return false;
  DialogItemListBox* view = addListBox(L"ログウィンドウの表示対象レベル", logger->viewLogLevel);
  DialogItemListBox* file = addListBox(L"ログファイルの記録対象レベル", logger->fileLogLevel);
  DialogItemListBox* debug = addListBox(L"OutputDebugStringの出力対象レベル", logger->debuggerLogLevel);
  for (DialogItemListBox* row : {view, file, debug}) addLogLevels(row);
  DialogItemInteger* lines = addInteger(L"ログウィンドウの最大行数", logger->maxViewLine, 1, 10000);
  DialogItemInteger* files = addInteger(L"ログファイルの最大ファイル数", logger->maxFileNum, 1, 100);
  if (!create(0)) return false;
  logger->viewLogLevel = view->selectedIndex;
  logger->fileLogLevel = file->selectedIndex;
  logger->debuggerLogLevel = debug->selectedIndex;
  logger->updateLevels();
  logger->maxViewLine = lines->value;
  logger->maxFileNum = files->value;
  return true;
}

bool LanguageDialog::open() {
  Translate::TranslateService* translation = Translate::TranslateService::Get();
  if (translation == nullptr) return false;
  DialogItemListBox* row = addListBox(L"言語", 0);
  row->choices = translation->getLanguageList();
  row->selectText(translation->language);
  mode = 1;
  if (!create(0)) return false;
  const auto index = static_cast<std::size_t>(row->selectedIndex);
  translation->language = index == 0 || index >= row->choices.size() ? L"" : row->choices[index];
  translation->reload();
  return true;
}

bool GridDialog::open() {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr || !edit->getCurrentScene()) return false;
  Edit::Scene& scene = *edit->getCurrentScene();
  DialogItemInteger* gridWidth = addInteger(L"横幅", scene.gridWidth, 8, 10000);
  DialogItemInteger* gridHeight = addInteger(L"縦幅", scene.gridHeight, 8, 10000);
  DialogItemText* xs = addText(L"任意X軸", Edit::intListToString(scene.gridX));
  DialogItemText* ys = addText(L"任意Y軸", Edit::intListToString(scene.gridY));
  if (!create(0)) return false;
  {
    Edit::UpdateSection section = edit->beginUpdate();
    section.timeWindow = true;
    section.objectListeners = true;
    Edit::stringToIntList(xs->value, scene.gridX);
    Edit::stringToIntList(ys->value, scene.gridY);
    scene.gridWidth = gridWidth->value;
    scene.gridHeight = gridHeight->value;
  }
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    settings->gridX = Edit::intListToString(scene.gridX);
    settings->gridY = Edit::intListToString(scene.gridY);
    settings->gridWidth = scene.gridWidth;
    settings->gridHeight = scene.gridHeight;
  }
  return true;
}

bool SceneDialog::open(std::wstring* name, std::int32_t* sceneWidth, std::int32_t* sceneHeight, std::int32_t* rate,
                       std::int32_t* scale, std::int32_t* audioRate) {
  DialogItemText* nameRow = name != nullptr ? add(std::make_unique<DialogItemText>(L"名前", *name, true)) : nullptr;
  DialogItemImageSize* size = nullptr;
  if (sceneWidth != nullptr && sceneHeight != nullptr)
    size = add(std::make_unique<DialogItemImageSize>(L"解像度", *sceneWidth, *sceneHeight, 32, 16384));
  DialogItemNumber* rateRow =
      rate != nullptr && scale != nullptr ? addNumber(L"フレームレート", frameRateToValue(*rate, *scale), 0.001, 1000)
                                          : nullptr;
  DialogItemInteger* audio = audioRate != nullptr ? addInteger(L"サンプリングレート", *audioRate, 1, 3072000) : nullptr;
  if (!create(0)) return false;
  if (nameRow != nullptr) *name = nameRow->value;
  if (size != nullptr) {
    *sceneWidth = size->imageWidth;
    *sceneHeight = size->imageHeight;
  }
  // The row's range keeps the value positive, so a rate is always found.
  if (rateRow != nullptr) {
    if (const auto pair = valueToFrameRate(rateRow->value)) std::tie(*rate, *scale) = *pair;
  }
  if (audio != nullptr) *audioRate = audio->value;
  return true;
}

std::optional<std::int32_t> FrameLengthDialog::open(std::int32_t frames) {
  if (rate_ <= 0 || scale_ <= 0) return std::nullopt;
  seconds_ = addNumber(L"秒数指定", 0, 0, 2000000000.0 * scale_ / rate_);
  frames_ = addInteger(L"フレーム数指定", frames, 0, 2000000000);
  if (!create(0)) return std::nullopt;
  return frames_->value;
}

bool FrameLengthDialog::procMessage(HDIALOG, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM) {
  if (message != Ui::WM_COMMAND || Ui::hiWord(wParam) != Ui::EN_UPDATE) return false;
  const auto read = [](DialogItem* row) {
    const std::wstring text = row != nullptr && row->control != nullptr ? Ui::getControlText(row->control) : L"";
    const auto first = text.find_first_not_of(L" \t\r\n");
    return first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
  };
  const std::wstring framesText = read(frames_), secondsText = read(seconds_);
  const bool framesChanged = framesText != lastFrames_, secondsChanged = secondsText != lastSeconds_;
  lastFrames_ = framesText;
  lastSeconds_ = secondsText;
  if (framesChanged) {
    wchar_t* end = nullptr;
    const long frames = std::wcstol(framesText.c_str(), &end, 10);
    lastSeconds_ = end == framesText.c_str() ? L""
                                             : System::toWide(System::formatDecimal(
                                                   static_cast<double>(scale_) * static_cast<double>(frames) / rate_));
    if (seconds_ != nullptr && seconds_->control != nullptr) Ui::setControlText(seconds_->control, lastSeconds_);
  } else if (secondsChanged) {
    wchar_t* end = nullptr;
    const double seconds = std::wcstod(secondsText.c_str(), &end);
    lastFrames_ = end == secondsText.c_str() ? L"" : std::to_wstring(std::lround(rate_ * seconds / scale_));
    if (frames_ != nullptr && frames_->control != nullptr) Ui::setControlText(frames_->control, lastFrames_);
  }
  return false;
}

bool AviFileSaveDialog::open(Ui::HWND owner, std::wstring& videoType, std::wstring& audioType) {
  static const wchar_t* const kVideo[] = {L"RGB24bit", L"RGBA32bit", L"YUY2"};
  static const wchar_t* const kAudio[] = {L"PCM16bit", L"PCM(float)32bit"};
  DialogItemListBox* video = addListBox(L"Video", 0);
  for (const wchar_t* choice : kVideo) video->addItem(choice);
  video->selectText(videoType);
  DialogItemListBox* audio = addListBox(L"Audio", 0);
  for (const wchar_t* choice : kAudio) audio->addItem(choice);
  audio->selectText(audioType);
  if (!create(0, owner)) return false;
  videoType = video->choices[static_cast<std::size_t>(std::clamp(video->selectedIndex, 0, 2))];
  audioType = audio->choices[static_cast<std::size_t>(std::clamp(audio->selectedIndex, 0, 1))];
  return true;
}

}  // namespace Dialog

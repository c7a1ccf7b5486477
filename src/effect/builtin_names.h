#pragma once
// The display names of the built-in effects, one constant each, named after
// the effect's class. A name is the registry's key and is stored in project
// and alias files, so it never changes; every area that looks a built-in up
// or tells one apart by its name uses these constants.
namespace Effect::BuiltinName {

inline constexpr const wchar_t* kMovieLoad = L"動画ファイル";
inline constexpr const wchar_t* kImageLoad = L"画像ファイル";
inline constexpr const wchar_t* kAudioLoad = L"音声ファイル";
inline constexpr const wchar_t* kModelLoad = L"モデルファイル";
inline constexpr const wchar_t* kTextInput = L"テキスト";
inline constexpr const wchar_t* kFigureLoad = L"図形";
inline constexpr const wchar_t* kSceneLoad = L"シーン";
inline constexpr const wchar_t* kFrameLoad = L"フレームバッファ";
inline constexpr const wchar_t* kAudioBufferLoad = L"オーディオバッファ";
inline constexpr const wchar_t* kBeforeObjectLoad = L"直前オブジェクト";
inline constexpr const wchar_t* kVideoOutput = L"標準描画";
inline constexpr const wchar_t* kAudioOutput = L"音声再生";
inline constexpr const wchar_t* kMovieOutput = L"映像再生";
inline constexpr const wchar_t* kSimpleOutput = L"基本出力";
inline constexpr const wchar_t* kParticleOutput = L"パーティクル出力";
inline constexpr const wchar_t* kPartEffect = L"部分フィルタ";
inline constexpr const wchar_t* kGroupControl = L"グループ制御";
inline constexpr const wchar_t* kGroupAudioControl = L"グループ制御(音声)";
inline constexpr const wchar_t* kCameraControl = L"カメラ制御";
inline constexpr const wchar_t* kTimeControl = L"時間制御(オブジェクト)";
inline constexpr const wchar_t* kWaveImageInput = L"音声波形表示";
inline constexpr const wchar_t* kColorFilter = L"色調補正";
inline constexpr const wchar_t* kGradationFilter = L"グラデーション";
inline constexpr const wchar_t* kMonochromeFilter = L"単色化";
inline constexpr const wchar_t* kColorChangeFilter = L"特定色域変換";
inline constexpr const wchar_t* kExpandedColorFilter = L"拡張色設定";
inline constexpr const wchar_t* kClipFilter = L"クリッピング";
inline constexpr const wchar_t* kLineClipFilter = L"斜めクリッピング";
inline constexpr const wchar_t* kAngleClipFilter = L"扇クリッピング";
inline constexpr const wchar_t* kMaskFilter = L"マスク";
inline constexpr const wchar_t* kBokashiFilter = L"ぼかし";
inline constexpr const wchar_t* kBokehFilter = L"レンズブラー";
inline constexpr const wchar_t* kBlurFilter = L"放射ブラー";
inline constexpr const wchar_t* kBlurDirectionFilter = L"方向ブラー";
inline constexpr const wchar_t* kBorderBlurFilter = L"境界ぼかし";
inline constexpr const wchar_t* kGlowFilter = L"グロー";
inline constexpr const wchar_t* kBloomFilter = L"発光";
inline constexpr const wchar_t* kFlashFilter = L"閃光";
inline constexpr const wchar_t* kDiffusionFilter = L"拡散光";
inline constexpr const wchar_t* kLightFilter = L"ライト";
inline constexpr const wchar_t* kColorShiftFilter = L"色ずれ";
inline constexpr const wchar_t* kBorderFilter = L"縁取り";
inline constexpr const wchar_t* kDropShadowFilter = L"ドロップシャドウ";
inline constexpr const wchar_t* kBevelFilter = L"凸エッジ";
inline constexpr const wchar_t* kChromaKeyFilter = L"クロマキー";
inline constexpr const wchar_t* kLuminanceKeyFilter = L"ルミナンスキー";
inline constexpr const wchar_t* kColorKeyFilter = L"カラーキー";
inline constexpr const wchar_t* kEdgeFilter = L"エッジ抽出";
inline constexpr const wchar_t* kRippleFilter = L"波紋";
inline constexpr const wchar_t* kRasterFilter = L"ラスター";
inline constexpr const wchar_t* kPolarFilter = L"極座標変換";
inline constexpr const wchar_t* kDisplacementFilter = L"ディスプレイスメントマップ";
inline constexpr const wchar_t* kResizeFilter = L"リサイズ";
inline constexpr const wchar_t* kShapeFilter = L"シャープ";
inline constexpr const wchar_t* kNoiseReductionFilter = L"ノイズ除去";
inline constexpr const wchar_t* kDeinterlaceFilter = L"インターレース解除";
inline constexpr const wchar_t* kNoiseFilter = L"ノイズ";
inline constexpr const wchar_t* kMosaicFilter = L"モザイク";
inline constexpr const wchar_t* kTempDraw = L"オフスクリーン描画";
inline constexpr const wchar_t* kImageLoop = L"画像ループ";
inline constexpr const wchar_t* kObjectDivide = L"オブジェクト分割";
inline constexpr const wchar_t* kFadeFilter = L"フェード";
inline constexpr const wchar_t* kWipeFilter = L"ワイプ";
inline constexpr const wchar_t* kSceneChange = L"シーンチェンジ";
inline constexpr const wchar_t* kQuakeFilter = L"振動";
inline constexpr const wchar_t* kScriptEdit = L"スクリプト制御";
inline constexpr const wchar_t* kCameraLight = L"並行光源(カメラ制御)";
inline constexpr const wchar_t* kCameraLightAmbient = L"環境光(カメラ制御)";
inline constexpr const wchar_t* kCameraLightBloom = L"ライトブルーム(カメラ制御)";
inline constexpr const wchar_t* kMaterialSetting = L"材質設定(カメラ制御)";
inline constexpr const wchar_t* kCameraOption = L"カメラ制御オプション";
inline constexpr const wchar_t* kBasicMove = L"座標";
inline constexpr const wchar_t* kBasicScale = L"拡大率";
inline constexpr const wchar_t* kBasicAlpha = L"透明度";
inline constexpr const wchar_t* kBasicAngle = L"回転";
inline constexpr const wchar_t* kBasicExpand = L"領域拡張";
inline constexpr const wchar_t* kBasicInvert = L"反転";
inline constexpr const wchar_t* kAudioFadeFilter = L"音量フェード";
inline constexpr const wchar_t* kAudioMonoFilter = L"モノラル化";
inline constexpr const wchar_t* kAudioVolume = L"音量調整";

}  // namespace Effect::BuiltinName

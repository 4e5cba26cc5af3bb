// The settings the viewer remembers between runs, kept with QSettings under
// the organisation and application name "tr4viewer".
#pragma once

// Keys of the remembered settings.
inline constexpr const char* kFrameEachMeshSetting = "view/frameEachMesh";
inline constexpr const char* kTransparentCutoutsSetting = "view/transparentCutouts";

bool ReadBoolSetting(const char* key, bool fallback);
void WriteBoolSetting(const char* key, bool value);

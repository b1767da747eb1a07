#pragma once

#include <cstdint>
#include <span>
#include <string>

/// The dialog's title, as the host's window list shows it.
inline constexpr const char* kLightNameDialogTitle = "ORV: Edit Light Source Name";
/// Size of the dialog's picture.
inline constexpr int kLightNameArtWidth = 620;
inline constexpr int kLightNameArtHeight = 240;

/// The picture's bitmap file (24-bit BMP) as the build embedded it.
std::span<const std::uint8_t> lightNameDialogArt() noexcept;

/// Runs the modal dialog "ORV: Edit Light Source Name" over `parent` (the
/// host's main window, a GtkWindow; null centres it on the screen) with
/// `name` in its field, all of it selected. True when it ends with OK:
/// `name` then holds the field's text cut to 63 bytes at a character
/// boundary. False, with `name` unchanged, on Cancel, on closing it and
/// when no display can be reached.
bool runLightNameDialog(void* parent, std::string& name);

/*
 * Wraps a string as a distinct type that can be compared, sorted, hashed, stored as JSON and named
 * through constants. Equality, ordering, hashing and the JSON form all rest on rawValue alone, so
 * two identifiers with the same text are interchangeable wherever they came from. The class only
 * declares the constants, because a type is incomplete inside its own body; the inline definitions
 * after it build them. Nothing here checks an identifier against the catalogue, so a lookup can
 * find no row.
 */
#pragma once
#include <compare>
#include <functional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove {

// The stable identifier of an action, as stored settings, the palette recents
// and the action runner name it. Any string is an identifier, even one that
// names no catalogue row.
struct ActionID {
  // Holds the whole identity and is compared byte for byte, so case counts: "saveGIF" and
  // "saveGif" are different identifiers.
  std::string rawValue;

  // Leaves rawValue empty, which equals none of the constants below.
  ActionID() = default;
  // Takes the string by value and moves it, so a caller passing a temporary pays for no copy.
  ActionID(std::string raw) : rawValue(std::move(raw)) {}  // NOLINT: written as a plain string
  // Lets a literal become an identifier in one step; going through std::string would take two
  // user-defined conversions, which C++ does not chain implicitly. The pointer must not be null,
  // since a std::string is built straight from it.
  ActionID(const char* raw) : rawValue(raw) {}             // NOLINT

  // Returns a reference into this object, so the result must not outlive the identifier, which
  // matters when that is a temporary.
  const std::string& description() const { return rawValue; }

  // Has to be declared separately, because the hand-written three-way comparison below does not
  // supply equality.
  friend bool operator==(const ActionID&, const ActionID&) = default;
  // Orders by text, as a std::map keyed by ActionID needs. A text comes before a longer one that
  // begins with it: "save", then "saveAs". Map order is therefore byte order, not catalogue order,
  // and code that wants the latter has to walk the catalogue.
  friend auto operator<=>(const ActionID& a, const ActionID& b) { return a.rawValue <=> b.rawValue; }

  // Writes a bare JSON string, not an object, which fromJson() reads back to an equal identifier.
  Json toJson() const { return rawValue; }
  // Accepts any JSON string, even an empty or unknown one, so a stored identifier without a
  // catalogue row survives loading. Other JSON types give nullopt: 42 is refused, while "copy"
  // yields an identifier equal to ActionID::copy.
  static std::optional<ActionID> fromJson(const Json& v) {
    // Tested first, because get() would throw on a value of another type.
    if (!v.is_string()) return std::nullopt;
    return ActionID(v.get<std::string>());
  }

  // One constant per catalogue row; each rawValue is the constant's own name.
  // Defined inline below, so that they are ready before any static of a file
  // that includes this header.
  static const ActionID captureArea;
  static const ActionID captureWindow;
  static const ActionID captureFullScreen;
  static const ActionID captureSameArea;
  static const ActionID captureAndSend;
  static const ActionID recordScreen;
  static const ActionID stopRecording;
  static const ActionID pauseRecording;
  static const ActionID resumeRecording;
  static const ActionID copy;
  static const ActionID copyAndClose;
  static const ActionID save;
  static const ActionID saveAs;
  static const ActionID showInFinder;
  static const ActionID edit;
  static const ActionID openRecording;
  static const ActionID pin;
  static const ActionID compress;
  static const ActionID saveGIF;
  static const ActionID close;
  static const ActionID undo;
  static const ActionID redo;
  static const ActionID copyText;
  static const ActionID hideSensitiveInfo;
  static const ActionID translate;
  static const ActionID copyTranscript;
  static const ActionID searchCaptures;
  static const ActionID askAI;
  static const ActionID explainError;
  static const ActionID sendToAgent;
  static const ActionID sendToDestination;
  static const ActionID copyInstructions;
  static const ActionID copyInstructionsJSON;
  static const ActionID editDestinations;
  static const ActionID showHistory;
  static const ActionID afterShotQuickAccess;
  static const ActionID afterShotEditor;
  static const ActionID afterShotCopy;
  static const ActionID afterShotSave;
  static const ActionID afterShotCopyAndSave;
  static const ActionID openLastCapture;
  static const ActionID clearRecentCaptures;
  static const ActionID openCaptureFolder;
  static const ActionID permissionHelp;
  static const ActionID commandPalette;
  static const ActionID settings;
  static const ActionID quit;
  static const ActionID reproSteps;
  static const ActionID pairBeforeAfter;
  static const ActionID beautify;
  static const ActionID pasteAsMarkdown;
  static const ActionID deleteLastCapture;
  static const ActionID captureElement;
  static const ActionID keyboardShortcuts;
  static const ActionID toggleHideNotifications;
  static const ActionID toggleHideDesktopIcons;
  static const ActionID toggleHideMenuBarIcons;
  static const ActionID checkForUpdates;
  static const ActionID whatsNew;
  static const ActionID importCleanShot;
  static const ActionID syncNow;
  static const ActionID otherMacs;
  static const ActionID captureScrolling;
  static const ActionID captureText;
  static const ActionID captureBar;
  static const ActionID captureAreaIn3;
  static const ActionID captureAreaIn5;
  static const ActionID captureAreaIn10;
  static const ActionID pixelRuler;
  static const ActionID pickColor;
  static const ActionID pickColorHex;
  static const ActionID pickColorRGB;
  static const ActionID pickColorSwiftUI;
  static const ActionID pickColorNSColor;
  static const ActionID editClipboardImage;
  static const ActionID toggleCamera;
  static const ActionID toggleShowClicks;
  static const ActionID toggleShowKeystrokes;
  static const ActionID trimRecording;
  // A further constant needs a declaration here and a definition below; with the declaration
  // alone, code that uses it fails to link.
  static const ActionID exportRecording;
};

// Being inline lets every source file that includes the header carry the definition while the
// program keeps one object. The text is typed apart from the constant's name, and the compiler
// does not compare the two. Two constants given the same text would be equal and share one key in
// a map. After a change of text, values stored under the old one no longer match the constant.
inline const ActionID ActionID::captureArea{"captureArea"};
inline const ActionID ActionID::captureWindow{"captureWindow"};
inline const ActionID ActionID::captureFullScreen{"captureFullScreen"};
inline const ActionID ActionID::captureSameArea{"captureSameArea"};
inline const ActionID ActionID::captureAndSend{"captureAndSend"};
inline const ActionID ActionID::recordScreen{"recordScreen"};
inline const ActionID ActionID::stopRecording{"stopRecording"};
inline const ActionID ActionID::pauseRecording{"pauseRecording"};
inline const ActionID ActionID::resumeRecording{"resumeRecording"};
inline const ActionID ActionID::copy{"copy"};
inline const ActionID ActionID::copyAndClose{"copyAndClose"};
inline const ActionID ActionID::save{"save"};
inline const ActionID ActionID::saveAs{"saveAs"};
inline const ActionID ActionID::showInFinder{"showInFinder"};
inline const ActionID ActionID::edit{"edit"};
inline const ActionID ActionID::openRecording{"openRecording"};
inline const ActionID ActionID::pin{"pin"};
inline const ActionID ActionID::compress{"compress"};
inline const ActionID ActionID::saveGIF{"saveGIF"};
inline const ActionID ActionID::close{"close"};
inline const ActionID ActionID::undo{"undo"};
inline const ActionID ActionID::redo{"redo"};
inline const ActionID ActionID::copyText{"copyText"};
inline const ActionID ActionID::hideSensitiveInfo{"hideSensitiveInfo"};
inline const ActionID ActionID::translate{"translate"};
inline const ActionID ActionID::copyTranscript{"copyTranscript"};
inline const ActionID ActionID::searchCaptures{"searchCaptures"};
inline const ActionID ActionID::askAI{"askAI"};
inline const ActionID ActionID::explainError{"explainError"};
inline const ActionID ActionID::sendToAgent{"sendToAgent"};
inline const ActionID ActionID::sendToDestination{"sendToDestination"};
inline const ActionID ActionID::copyInstructions{"copyInstructions"};
inline const ActionID ActionID::copyInstructionsJSON{"copyInstructionsJSON"};
inline const ActionID ActionID::editDestinations{"editDestinations"};
inline const ActionID ActionID::showHistory{"showHistory"};
inline const ActionID ActionID::afterShotQuickAccess{"afterShotQuickAccess"};
inline const ActionID ActionID::afterShotEditor{"afterShotEditor"};
inline const ActionID ActionID::afterShotCopy{"afterShotCopy"};
inline const ActionID ActionID::afterShotSave{"afterShotSave"};
inline const ActionID ActionID::afterShotCopyAndSave{"afterShotCopyAndSave"};
inline const ActionID ActionID::openLastCapture{"openLastCapture"};
inline const ActionID ActionID::clearRecentCaptures{"clearRecentCaptures"};
inline const ActionID ActionID::openCaptureFolder{"openCaptureFolder"};
inline const ActionID ActionID::permissionHelp{"permissionHelp"};
inline const ActionID ActionID::commandPalette{"commandPalette"};
inline const ActionID ActionID::settings{"settings"};
inline const ActionID ActionID::quit{"quit"};
inline const ActionID ActionID::reproSteps{"reproSteps"};
inline const ActionID ActionID::pairBeforeAfter{"pairBeforeAfter"};
inline const ActionID ActionID::beautify{"beautify"};
inline const ActionID ActionID::pasteAsMarkdown{"pasteAsMarkdown"};
inline const ActionID ActionID::deleteLastCapture{"deleteLastCapture"};
inline const ActionID ActionID::captureElement{"captureElement"};
inline const ActionID ActionID::keyboardShortcuts{"keyboardShortcuts"};
inline const ActionID ActionID::toggleHideNotifications{"toggleHideNotifications"};
inline const ActionID ActionID::toggleHideDesktopIcons{"toggleHideDesktopIcons"};
inline const ActionID ActionID::toggleHideMenuBarIcons{"toggleHideMenuBarIcons"};
inline const ActionID ActionID::checkForUpdates{"checkForUpdates"};
inline const ActionID ActionID::whatsNew{"whatsNew"};
inline const ActionID ActionID::importCleanShot{"importCleanShot"};
inline const ActionID ActionID::syncNow{"syncNow"};
inline const ActionID ActionID::otherMacs{"otherMacs"};
inline const ActionID ActionID::captureScrolling{"captureScrolling"};
inline const ActionID ActionID::captureText{"captureText"};
inline const ActionID ActionID::captureBar{"captureBar"};
inline const ActionID ActionID::captureAreaIn3{"captureAreaIn3"};
inline const ActionID ActionID::captureAreaIn5{"captureAreaIn5"};
// Byte order puts this one before captureAreaIn3 and captureAreaIn5, since '1' sorts below '3', so
// sorted identifiers do not run by number.
inline const ActionID ActionID::captureAreaIn10{"captureAreaIn10"};
inline const ActionID ActionID::pixelRuler{"pixelRuler"};
inline const ActionID ActionID::pickColor{"pickColor"};
inline const ActionID ActionID::pickColorHex{"pickColorHex"};
inline const ActionID ActionID::pickColorRGB{"pickColorRGB"};
inline const ActionID ActionID::pickColorSwiftUI{"pickColorSwiftUI"};
inline const ActionID ActionID::pickColorNSColor{"pickColorNSColor"};
inline const ActionID ActionID::editClipboardImage{"editClipboardImage"};
inline const ActionID ActionID::toggleCamera{"toggleCamera"};
inline const ActionID ActionID::toggleShowClicks{"toggleShowClicks"};
inline const ActionID ActionID::toggleShowKeystrokes{"toggleShowKeystrokes"};
inline const ActionID ActionID::trimRecording{"trimRecording"};
inline const ActionID ActionID::exportRecording{"exportRecording"};

}  // namespace pictrove

template <>
struct std::hash<pictrove::ActionID> {
  // Hashes the same field that equality compares, so equal identifiers get equal hashes, as
  // unordered containers require. A field that equality ignores must stay out of the hash too.
  std::size_t operator()(const pictrove::ActionID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};

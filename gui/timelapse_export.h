#pragma once
// "タイムラプス保存": a video of the session being recorded, made by the
// script runner beside the program (pelumover-script --replay --timelapse)
// in a process of its own, so the window stays responsive and a cancel
// leaves no partial file.
#include <QString>

class QWidget;

namespace pm {

class FileDialog;
class MessageBox;

// The file dialog filter of the time-lapse save: its formats, then all files.
extern const char kTimelapseFiles[];

// The written name for the chosen one: a name without one of the video
// extensions gets ".mp4".
QString timelapseName(const QString& chosen);

// Asks for a name (with the replace question for an existing file), then
// renders the session in sessionDir with runner under a progress dialog that
// can be cancelled. A failure is told in a box. Returns the written path, or
// an empty string when nothing was written.
QString saveTimelapse(QWidget* parent, const QString& sessionDir, const QString& runner, FileDialog& dialog,
                      MessageBox& box, const QString& rememberedName);

// Renders without asking: the work under the progress dialog. Empty on
// success, "cancelled" when the user cancelled, else the reason.
QString renderTimelapseWithProgress(QWidget* parent, const QString& sessionDir, const QString& runner,
                                    const QString& output);

}  // namespace pm

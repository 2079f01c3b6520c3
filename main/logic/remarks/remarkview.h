#pragma once

#include <QString>

/// Whatever puts a remark in front of the user: a bubble beside the pointer, a
/// desktop notification. The remark engine decides what is said and when; a view
/// only shows it, and tells whether something is still on screen, because no new
/// remark may start while one is.
class RemarkView
{
public:
    virtual ~RemarkView() = default;

    /// Shows text for duration seconds, replacing at once whatever was shown.
    virtual void show(const QString& text, double duration) = 0;
    /// Lets the remark on screen go.
    virtual void hide() = 0;
    /// A remark is on screen, or on its way out.
    virtual bool showing() const = 0;
};

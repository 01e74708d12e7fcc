#pragma once

#include "platform/drives.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

namespace windows {

// The folder window's drive choice: a drop-down list of the mounted volumes,
// each with a picture of its kind.
class FolderDriveChoice : public QComboBox {
    Q_OBJECT
public:
    explicit FolderDriveChoice(QWidget* parent = nullptr);

    // Fills the list and selects `selected` without raising the change event.
    void Create(std::vector<platform::Drive> volumes, int selected);

    const std::vector<platform::Drive>& Volumes() const { return volumes_; }
    // The chosen volume's root; empty when nothing is chosen.
    std::string Drive() const;
    // Selects the volume with that root as the operator would, raising the
    // change event when the choice changes. False when no volume has it.
    bool ChooseDrive(const std::string& root);

    // Raised when the operator changes the choice; the window runs it under
    // its error handler.
    std::function<void()> onChange;

private:
    std::vector<platform::Drive> volumes_;
    bool filling_ = false;
};

} // namespace windows

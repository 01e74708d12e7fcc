/*
 * Lists volumes in a combo box whose rows match volumes_ index for index, which is how Drive and
 * ChooseDrive turn a row into a root and back. Changes reach the owner through onChange, except
 * while Create fills the list.
 */
#include "windows/folder/folder_drive_choice.h"

#include "windows/folder/folder_names.h"
#include "windows/folder/folder_pictures.h"

namespace windows {

FolderDriveChoice::FolderDriveChoice(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setIconSize(QSize(16, 16));
    // Qt sends this signal for changes made in code too, such as the first item added, so filling_
    // holds it back.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_ && onChange)
            onChange();
    });
}

void FolderDriveChoice::Create(std::vector<platform::Drive> volumes, int selected)
{
    filling_ = true;
    clear();
    volumes_ = std::move(volumes);
    for (const platform::Drive& volume : volumes_) {
        QString text = ShownName(volume.root);
        if (!volume.device.empty()) {
            const std::string& device = volume.device;
            // "/dev/sdb1" mounted at "/media/usb" shows as "/media/usb  [sdb1]".
            const std::string shortName = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
            text += QStringLiteral("  [") + ShownName(shortName)
                + QStringLiteral("]");
        }
        addItem(QIcon(DrivePicture(volume.kind)), text);
    }
    setCurrentIndex(selected);
    filling_ = false;
}

std::string FolderDriveChoice::Drive() const
{
    const int index = currentIndex();
    if (index < 0 || index >= int(volumes_.size()))
        return {};
    return volumes_[size_t(index)].root;
}

bool FolderDriveChoice::ChooseDrive(const std::string& root)
{
    for (size_t i = 0; i < volumes_.size(); ++i) {
        if (volumes_[i].root == root) {
            setCurrentIndex(int(i));
            return true;
        }
    }
    return false;
}

} // namespace windows

#pragma once
#include <QWidget>

namespace quillory {

// The wizard window.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

}  // namespace quillory

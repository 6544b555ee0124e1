#pragma once

#include <QObject>

#include <string>

class TfOrmidex;

// The hidden --self-check of the tests: shows that a built or installed program starts, finds
// its table and loads its protein file, with no user at hand. It prints the text of every box
// that comes up and answers it, presses Counts for the "Number" statistic once start-up is
// done, prints what the Number window received and ends the program: status 0 when no box came
// up, 1 otherwise.
class TSelfCheck : public QObject {
public:
    // Watches every window of the application from now on.
    explicit TSelfCheck(const std::string& dataFile);

    // Runs from the event loop, after start-up.
    void Finish(TfOrmidex& mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_boxes = 0;
};

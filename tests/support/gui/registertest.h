#pragma once

#include <QObject>

class KeyNavigator;
class QWidget;
class ScriptedMessages;
class TestDatabase;

// What every register window test function starts from: a database of its own on
// the application connection, scripted message boxes and the key navigator. The
// test classes call these from their own init() and cleanup() slots.
class RegisterTest : public QObject
{
protected:
    // Fails the test function when the database could not be made.
    void initFixture();
    // Deletes the window first, so that it closes while its database is still there,
    // then the rest; fails the test function when a box came up it did not script.
    void cleanupFixture(QWidget *window);

    TestDatabase *m_db = nullptr;
    ScriptedMessages *m_boxes = nullptr;
    KeyNavigator *m_keys = nullptr;
};

#include "registertest.h"

#include "core/datamodule/tdm.h"
#include "gui/controls/keynavigator.h"
#include "scriptedmessages.h"
#include "testdatabase.h"

#include <QTest>
#include <QWidget>

void RegisterTest::initFixture()
{
    m_db = new TestDatabase(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    m_boxes = new ScriptedMessages;
    m_keys = new KeyNavigator;
}

void RegisterTest::cleanupFixture(QWidget *window)
{
    delete window;
    delete m_keys;
    m_keys = nullptr;
    delete m_boxes;
    m_boxes = nullptr;
    delete m_db;
    m_db = nullptr;
}

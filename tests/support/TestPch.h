#pragma once
#include "../../src/platform/pch/UiPch.h"
#include "QtPrinters.h"
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

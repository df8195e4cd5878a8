#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ReaderDetection.h"
#include "support/TempDir.h"

using namespace quillory;

// The set-up registers calibre's viewer for .lit e-books in the user's data folder; the
// wizard's reader detection must then find it there.
TEST(ReaderRegistration, RegisteredViewerIsFoundByTheDetection) {
    if (std::system("command -v ebook-viewer >/dev/null 2>&1") != 0) GTEST_SKIP() << "calibre's viewer is not installed";
    test::TempDir home;
    EXPECT_FALSE(IsMimeTypeHandled({home.path() + "applications/"}, kReaderMimeType));
    const std::string cmd = "XDG_DATA_HOME='" + home.path() + "' '" QUILLORY_REGISTER_READER "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(IsMimeTypeHandled({home.path() + "applications/"}, kReaderMimeType));
    // Running it again changes nothing.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(IsMimeTypeHandled({home.path() + "applications/"}, kReaderMimeType));
}

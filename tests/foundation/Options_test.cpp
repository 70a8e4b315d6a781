// The options object behind the global pointer: modules reach each
// interface by a cast, and the object's end leaves no dangling pointer.
#include "foundation/Options.h"

#include <gtest/gtest.h>

#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/supports/OptionsSupportBloc.h"

namespace {

// Just enough of a full options object to be reached through two of its
// interfaces.
class FakeOptions : public Options, public OptionsFluxBloc
{
public:
    void setOfferOptionsFile() override { offer = true; }
    bool getFilesystem(int* type) override
    {
        *type = 3;
        return true;
    }
    void setFilesystem(int, int) override {}
    void setOnItself(bool) override {}
    void setWithoutSwap(bool, const char*) override {}
    char* getSwapDir() override { return nullptr; }

    bool offer = false;
};

}  // namespace

TEST(Options, InterfacesAreReachedThroughTheGlobalObject)
{
    FakeOptions* options = new FakeOptions();
    currentOptions = options;

    OptionsFluxBloc* flux = optionsAs<OptionsFluxBloc>();
    ASSERT_NE(flux, nullptr);
    int type = 0;
    EXPECT_TRUE(flux->getFilesystem(&type));
    EXPECT_EQ(type, 3);
    // An interface the object does not have is simply absent.
    EXPECT_EQ(optionsAs<OptionsSupportBloc>(), nullptr);
    currentOptions->setOfferOptionsFile();
    EXPECT_TRUE(options->offer);

    delete options;
    EXPECT_EQ(currentOptions, nullptr);
}

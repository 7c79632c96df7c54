#include "text/utf8_main.h"

// Arguments are bytes here, UTF-8 by convention, and go on as they came.
int main(int argc, char** argv)
{
    return Utf8Main(argc, argv);
}

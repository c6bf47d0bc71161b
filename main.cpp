/*
 * Exits with runApplication's result; on Wayland that call ends the process without returning.
 */
#include "application.h"

int main(int argc, char *argv[])
{
    return velkor::runApplication(argc, argv);
}

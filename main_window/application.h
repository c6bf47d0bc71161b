#pragma once
namespace velkor { int runApplication(int argc, char *argv[]); }

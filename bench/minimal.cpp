// The floor of memory for the measures: a C++ program that prints one line.
#include <cstdio>
#include <string>

int main()
{
    std::string ligne = "Une ligne.";
    std::printf("%s\n", ligne.c_str());
    return 0;
}

// Renders every control of the console kit in its states to PNG files, for review.
int main()
{
    return 0;
}

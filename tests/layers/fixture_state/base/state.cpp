// A layer's state file whose reset forgets one of its globals.
namespace qv {

int counted = 0;
int forgotten = 1;

void ResetBaseState() {
    counted = 0;
}

}  // namespace qv

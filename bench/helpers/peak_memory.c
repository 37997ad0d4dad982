/* peak_memory OUT PROGRAM [ARG...]: runs the program and writes its peak
 * resident memory in KiB into the file OUT.  Small on purpose: a child
 * starts with the memory its parent has, and a large parent would lift every
 * figure to its own. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 2;
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) return 2;
    fprintf(out, "%ld\n", usage.ru_maxrss);
    fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

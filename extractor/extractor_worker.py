"""polvane-service's extractor worker: imports the extractor's module once and
answers one extraction at a time over its standard input and output.

    INTERPRETER extractor_worker.py RELEASE

run by the interpreter the release's own first line names.

RELEASE is the extractor's release file: a zip application is put on the
module path; any other file means the module as the interpreter has it
installed.

Every message is a frame: its length in bytes as a decimal line, then the
bytes. On start the worker sends one frame of JSON, {"ready": true,
"version": V} or {"ready": false, "why": TEXT} (and then it ends). Each
request is one frame of JSON, {"argv": [ARGUMENTS...]}, the command line
without the program's name. Its answer is two frames: JSON {"exit": STATUS,
"err": TEXT}, then what the command line would print on standard output. The
command line's own main function runs for each request, so the answer is
exactly what the program prints for the same arguments, with a fresh set of
options each time. The worker ends at the end of its input.
"""
import io
import os
import shutil
import sys
import tempfile
import zipfile

ERROR_TAIL = 64 * 1024


def read_frame(source):
    line = source.readline(32)
    if not line:
        return None
    if not line.endswith(b"\n") or not line[:-1].isdigit():
        raise ValueError("bad frame length")
    size = int(line)
    data = source.read(size)
    if len(data) != size:
        return None
    return data


def write_frame(sink, data):
    sink.write(b"%d\n" % len(data))
    sink.write(data)


def send(sink, *frames):
    for frame in frames:
        write_frame(sink, frame)
    sink.flush()


def private_copies(argv):
    """The arguments with each --cookies file replaced by a private copy (the
    extractor writes the file back); the copies, to remove afterwards."""
    copies = []
    result = []
    waiting = False
    for argument in argv:
        if waiting or argument.startswith("--cookies="):
            original = argument if waiting else argument[len("--cookies="):]
            # Beside the original, in the service's private folder.
            descriptor, copy = tempfile.mkstemp(prefix="worker-", suffix=".txt",
                                                dir=os.path.dirname(os.path.abspath(original)))
            os.close(descriptor)
            try:
                shutil.copyfile(original, copy)
            except OSError:
                pass
            copies.append(copy)
            argument = copy if waiting else "--cookies=" + copy
            waiting = False
        elif argument == "--cookies":
            waiting = True
        elif argument == "--":
            result.extend(argv[len(result):])
            return result, copies
        result.append(argument)
    return result, copies


def run(module, argv):
    """Runs the command line's main function; (exit status, output bytes, error text)."""
    out_bytes = io.BytesIO()
    err_bytes = io.BytesIO()
    out = io.TextIOWrapper(out_bytes, encoding="utf-8", errors="replace", write_through=True)
    err = io.TextIOWrapper(err_bytes, encoding="utf-8", errors="replace", write_through=True)
    saved = sys.stdout, sys.stderr
    sys.stdout, sys.stderr = out, err
    argv, copies = private_copies(argv)
    status = 0
    try:
        module.main(argv)
    except SystemExit as stop:
        code = stop.code
        if code is None:
            status = 0
        elif isinstance(code, int):
            status = code
        else:
            err.write("%s\n" % code)
            status = 1
    except BaseException as error:  # what the command line would die of
        err.write("ERROR: %s: %s\n" % (type(error).__name__, error))
        status = 1
    finally:
        sys.stdout, sys.stderr = saved
        for copy in copies:
            try:
                os.remove(copy)
            except OSError:
                pass
    errors = err_bytes.getvalue()[-ERROR_TAIL:].decode("utf-8", "replace")
    return status, out_bytes.getvalue(), errors


def warm_up(module):
    """Runs one extraction of a page of its own, so that what the first
    analysis would otherwise load and compile (every site's patterns, the
    generic extractor's embed searches) is ready."""
    try:
        for site in module.extractor.gen_extractor_classes():
            site.suitable("http://127.0.0.1/")
        folder = tempfile.mkdtemp(prefix="polvane-worker-")
        try:
            page = os.path.join(folder, "page.html")
            with open(page, "w") as file:
                file.write('<html><head><title>warm</title></head><body><video src="clip.mp4"></video></body></html>')
            run(module, ["--no-config", "--enable-file-urls", "-J", "--", "file://" + page])
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    except Exception:
        pass


def main():
    import json

    # The frames have the pipes to themselves: what the extractor or a
    # program it starts writes to the standard descriptors goes elsewhere.
    requests = os.fdopen(os.dup(0), "rb")
    answers = os.fdopen(os.dup(1), "wb")
    null = os.open(os.devnull, os.O_RDWR)
    os.dup2(null, 0)
    os.dup2(2, 1)

    release = sys.argv[1] if len(sys.argv) > 1 else ""
    try:
        if release and zipfile.is_zipfile(release):
            with zipfile.ZipFile(release) as archive:
                if "yt_dlp/__init__.py" not in archive.namelist():
                    raise ImportError("the release holds no yt_dlp module")
            sys.path.insert(0, release)
        import yt_dlp
        import yt_dlp.extractor
        from yt_dlp.version import __version__
        if release and zipfile.is_zipfile(release) and not yt_dlp.__file__.startswith(release + os.sep):
            raise ImportError("the release holds no yt_dlp module")
    except BaseException as error:
        send(answers, json.dumps({"ready": False, "why": "%s: %s" % (type(error).__name__, error)}).encode())
        return 1
    warm_up(yt_dlp)
    send(answers, json.dumps({"ready": True, "version": __version__}).encode())

    while True:
        try:
            frame = read_frame(requests)
            if frame is None:
                return 0
            argv = json.loads(frame)["argv"]
        except (ValueError, KeyError, TypeError):
            return 2
        status, output, errors = run(yt_dlp, [str(argument) for argument in argv])
        send(answers, json.dumps({"exit": status, "err": errors}).encode(), output)


if __name__ == "__main__":
    sys.exit(main())

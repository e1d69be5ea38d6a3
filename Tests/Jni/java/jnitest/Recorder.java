package jnitest;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/** What the host's bridge classes saw, read back by the native tests. */
public final class Recorder {
    private static final List<String> calls = new ArrayList<>();
    private static final Set<String> failing = new HashSet<>();
    private static int constructed;
    private static String lastText = "";

    private Recorder() {}

    /** Records "method(int 1, boolean true, String "x")"; then throws if the method is to fail. */
    public static synchronized void record(String method, Object... args) {
        StringBuilder line = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) line.append(", ");
            Object arg = args[i];
            if (arg instanceof Integer) {
                line.append("int ").append(arg);
            } else if (arg instanceof Boolean) {
                line.append("boolean ").append(arg);
            } else if (arg instanceof String) {
                lastText = (String) arg;
                line.append("String \"").append(arg).append('"');
            } else {
                line.append(arg == null ? "null" : arg.getClass().getName());
            }
        }
        calls.add(line.append(')').toString());
        if (failing.contains(method)) throw new IllegalStateException("host refused " + method);
    }

    public static synchronized void constructed() {
        ++constructed;
    }

    public static synchronized String[] take() {
        String[] taken = calls.toArray(new String[0]);
        calls.clear();
        return taken;
    }

    public static synchronized int takeConstructed() {
        int count = constructed;
        constructed = 0;
        return count;
    }

    /** The code points of the last string argument, as hex: "5a eb 1f600". */
    public static synchronized String lastTextCodePoints() {
        StringBuilder hex = new StringBuilder();
        lastText.codePoints().forEach(cp -> hex.append(hex.length() > 0 ? " " : "").append(Integer.toHexString(cp)));
        return hex.toString();
    }

    public static synchronized void failOn(String method) {
        failing.add(method);
    }

    public static synchronized void reset() {
        calls.clear();
        failing.clear();
        constructed = 0;
        lastText = "";
    }
}

package jnitest;

/** The stage natives registered by the test on a class of its own (no library to load). */
public final class LocalStage {
    private LocalStage() {}

    public static native long create(String assetsDir, String sceneFile, int seed, int displayWidth,
            int displayHeight, String caBundleFile, String caBundlePem);

    public static native void setDisplay(long stage, int width, int height);

    private static native void nativeSetUrlOpener(long stage, Object opener);

    private static native void nativeSetLogListener(Object listener);

    public static native void sendMessage(long stage, String object, String method, String text);

    public static native void runFrame(long stage, float step);

    public static native void destroy(long stage);

    /** Sends from a thread of its own, as a host's UI or network thread would. */
    public static void sendFromNewThread(long stage, String object, String method, String text)
            throws InterruptedException {
        Thread sender = new Thread(() -> sendMessage(stage, object, method, text), "host-sender");
        sender.start();
        sender.join();
    }
}

function yieldtick()
% YIELDTICK  Lets the host refresh its display and handle interrupts during long plug-in runs.
  drawnow();
end
